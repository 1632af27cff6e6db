namespace NorvaEngine
{
    public partial struct Vector2
    {
        public float x, y;
        public Vector2(float x, float y) { this.x = x; this.y = y; }
    }

    public partial struct Vector3
    {
        public float x, y, z;
        public Vector3(float x, float y, float z) { this.x = x; this.y = y; this.z = z; }
        public override string ToString() { return "(" + x + ", " + y + ", " + z + ")"; }
    }

    public partial struct Vector4
    {
        public float x, y, z, w;
        public Vector4(float x, float y, float z, float w) { this.x = x; this.y = y; this.z = z; this.w = w; }
    }

    public partial struct Quaternion
    {
        public float x, y, z, w;
        public Quaternion(float x, float y, float z, float w) { this.x = x; this.y = y; this.z = z; this.w = w; }
    }

    public partial struct Color
    {
        public float r, g, b, a;
        public Color(float r, float g, float b, float a) { this.r = r; this.g = g; this.b = b; this.a = a; }
    }

    // A 3x3 matrix in row order: m<row><column>.
    public partial struct Matrix3x3
    {
        public float m00, m01, m02, m10, m11, m12, m20, m21, m22;
    }

    // A 4x4 matrix in row order: m<row><column>.
    public partial struct Matrix4x4
    {
        public float m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33;
    }

    // A screen rectangle from its corner (x, y), width and height in pixels.
    public partial struct Rect
    {
        public float x, y, width, height;
        public Rect(float x, float y, float width, float height) { this.x = x; this.y = y; this.width = width; this.height = height; }
    }

    // A contact reported to "OnCollisionEnter" and "OnCollisionExit".
    public struct Collision
    {
        public Rigidbody other;
        public Vector3 point;
        public Vector3 normal;
    }
}

namespace NorvaEngine
{
    // A screen rectangle by its edges in pixels.
    public partial struct ScreenRect
    {
        public float left, top, right, bottom;
        public float width { get { return right - left; } }
        public float height { get { return bottom - top; } }
        public override string ToString() { return "(" + left + ", " + top + ", " + right + ", " + bottom + ")"; }
    }

    // What Physics.Raycast found: whether the segment touched anything, and
    // the nearest rigid body on the mask's layers with its point and normal.
    [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Explicit)]
    public struct RaycastHit
    {
        [System.Runtime.InteropServices.FieldOffset(0)] public bool hit;
        [System.Runtime.InteropServices.FieldOffset(8)] public Rigidbody rigidbody;
        [System.Runtime.InteropServices.FieldOffset(16)] public Vector3 point;
        [System.Runtime.InteropServices.FieldOffset(28)] public Vector3 normal;
    }

    // One clip entry of an Animation; frames count in the clip's frames.
    [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Explicit)]
    public struct AnimationClipInfo
    {
        [System.Runtime.InteropServices.FieldOffset(0)] public AnimationClip clip;
        [System.Runtime.InteropServices.FieldOffset(8)] public string name;
        [System.Runtime.InteropServices.FieldOffset(16)] public float speed;
        [System.Runtime.InteropServices.FieldOffset(20)] public int startFrame;
        [System.Runtime.InteropServices.FieldOffset(24)] public int endFrame;
        [System.Runtime.InteropServices.FieldOffset(28)] public bool loop;
    }
}
