namespace NorvaEngine
{
    public partial class AnimationClip : Asset {}
    public partial class AudioClip : Asset {}
    public partial class VideoClip : Asset {}
    public partial class Font : Asset {}
    public partial class Material : Asset {}
    public partial class Shader : Asset {}
    public partial class Texture : Asset {}
    public partial class Cubemap : Asset {}
    public partial class Prefab : Asset {}
    public partial class Mesh : Asset {}

    public partial class RenderTexture : Object {}
    public partial class SubMesh : Object {}
}
