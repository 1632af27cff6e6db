using System;

namespace NorvaEngine
{
    // Native objects that are neither components nor assets (sub-meshes, render textures).
    public partial class Object
    {
        internal IntPtr object_ptr;
    }

    // Every asset kind derives from Asset; asset_ptr is the native asset.
    public partial class Asset
    {
        internal IntPtr asset_ptr;
    }

    // Every component, scripts included, derives from Component; this_ptr is the native component.
    public partial class Component
    {
        internal IntPtr this_ptr;
    }

    public partial class GameObject
    {
        internal IntPtr this_ptr;
    }

    // Base of game scripts.
    public partial class MonoBehaviour : Component
    {
        // Queues the object for destruction after the frame's updates.
        public void Destroy(GameObject target)
        {
            if (target != null)
                INTERNAL_destroy_game_object(target);
        }
    }

    public partial class Transform : Component {}

    public partial class ParticleEmitter
    {
        internal IntPtr this_ptr;
    }
}
