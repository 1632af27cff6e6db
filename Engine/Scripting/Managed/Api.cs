using System;

namespace NorvaEngine
{
    public partial struct Vector2
    {
        public static Vector2 zero { get { return new Vector2(0, 0); } }
        public static Vector2 operator +(Vector2 a, Vector2 b) { return new Vector2(a.x + b.x, a.y + b.y); }
        public static Vector2 operator -(Vector2 a, Vector2 b) { return new Vector2(a.x - b.x, a.y - b.y); }
        public static Vector2 operator *(Vector2 a, float s) { return new Vector2(a.x * s, a.y * s); }
        public override string ToString() { return "(" + x + ", " + y + ")"; }
    }

    public partial struct Vector3
    {
        public static Vector3 zero { get { return new Vector3(0, 0, 0); } }
        public static Vector3 one { get { return new Vector3(1, 1, 1); } }
        public static Vector3 up { get { return new Vector3(0, 1, 0); } }
        public static Vector3 forward { get { return new Vector3(0, 0, 1); } }
        public static Vector3 operator +(Vector3 a, Vector3 b) { return new Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
        public static Vector3 operator -(Vector3 a, Vector3 b) { return new Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
        public static Vector3 operator -(Vector3 a) { return new Vector3(-a.x, -a.y, -a.z); }
        public static Vector3 operator *(Vector3 a, float s) { return new Vector3(a.x * s, a.y * s, a.z * s); }
        public static Vector3 operator *(float s, Vector3 a) { return new Vector3(a.x * s, a.y * s, a.z * s); }
        public static Vector3 operator /(Vector3 a, float s) { return new Vector3(a.x / s, a.y / s, a.z / s); }
        public float magnitude { get { return (float)Math.Sqrt(x * x + y * y + z * z); } }
    }

    public partial struct Quaternion
    {
        public static Quaternion identity { get { return new Quaternion(0, 0, 0, 1); } }

        // Turns about X, then Y, then Z by the angles in degrees.
        public static Quaternion Euler(Vector3 angles) { Quaternion q; INTERNAL_Euler(ref angles, out q); return q; }
        public static Quaternion Euler(float x, float y, float z) { return Euler(new Vector3(x, y, z)); }
        public static Quaternion AngleAxis(float angle, Vector3 axis) { Quaternion q; INTERNAL_AngleAxis(angle, ref axis, out q); return q; }
        public static Quaternion LookRotation(Vector3 forward) { Quaternion q; INTERNAL_LookRotation(ref forward, out q); return q; }
        public static Quaternion Slerp(Quaternion a, Quaternion b, float t) { Quaternion q; INTERNAL_Slerp(ref a, ref b, t, out q); return q; }
        // The angles in degrees, each in 0..360.
        public Vector3 eulerAngles { get { Vector3 v; Quaternion self = this; INTERNAL_EulerAngles(ref self, out v); return v; } }
        public override string ToString() { return "(" + x + ", " + y + ", " + z + ", " + w + ")"; }
    }

    public partial struct Color
    {
        public static Color white { get { return new Color(1, 1, 1, 1); } }
        public override string ToString() { return "(" + r + ", " + g + ", " + b + ", " + a + ")"; }
    }

    public partial class GameObject
    {
        public static GameObject Find(string name) { return INTERNAL_find(name); }
        public static GameObject GetByUniqueName(string uniqueName) { return INTERNAL_getByUniqueName(uniqueName); }
        public T GetComponent<T>() where T : Component { return INTERNAL_get_component_t(typeof(T)) as T; }
        public Component GetComponent(Type type) { return INTERNAL_get_component_t(type); }
        public T AddComponent<T>() where T : Component { return INTERNAL_add_component_t(typeof(T)) as T; }
        public Component AddComponent(Type type) { return INTERNAL_add_component_t(type); }
        public MonoBehaviour GetMonoBehaviour(string className) { return INTERNAL_get_mono_behaviour(className); }
        public T GetMonoBehaviour<T>() where T : MonoBehaviour { return INTERNAL_get_mono_behaviour_t(typeof(T)) as T; }
    }

    public partial class MonoBehaviour
    {
        // Destroys the component at once (a transform is never destroyed).
        public void Destroy(Component target)
        {
            if (target != null)
                INTERNAL_destroy_component(target);
        }
        public T GetComponent<T>() where T : Component { return INTERNAL_get_component_t(typeof(T)) as T; }
        public static T FindObjectOfType<T>(bool includeInactive = false) where T : Component
        {
            return INTERNAL_find_object_of_type_t(typeof(T), includeInactive) as T;
        }
        public static T[] FindObjectsOfType<T>(bool includeInactive = false) where T : Component
        {
            return INTERNAL_find_objects_of_type_t(typeof(T), includeInactive) as T[];
        }
        public static GameObject Instantiate(Prefab prefab, Vector3 position, Quaternion rotation)
        {
            return prefab != null ? prefab.Instantiate(position, rotation) : null;
        }
    }

    public partial class Prefab
    {
        public GameObject Instantiate(Vector3 position, Quaternion rotation) { return INTERNAL_instantiate(ref position, ref rotation); }
    }

    public static partial class SceneManager
    {
        // Loads the scene (relative to the assets folder) after this frame's updates.
        public static void LoadScene(string name) { INTERNAL_load_scene(name); }
    }

    public static partial class Application
    {
        public static void Quit() { INTERNAL_quit(); }
    }

    public static partial class Input
    {
        public static Vector2 cursorDirection { get { Vector2 v; INTERNAL_get_cursor_direction(out v); return v; } }
        public static Vector2 cursorPosition { get { Vector2 v; INTERNAL_get_cursor_position(out v); return v; } }
        public static Vector2 cursorRelativePosition { get { Vector2 v; INTERNAL_get_cursor_relative_position(out v); return v; } }
        public static Vector2 mouseWheel { get { Vector2 v; INTERNAL_get_mouse_wheel(out v); return v; } }
        // Keys are SDL scancodes; mouse buttons 0 left, 1 right, 2 middle.
        public static bool GetKey(int key) { return INTERNAL_get_key(key); }
        public static bool GetKeyDown(int key) { return INTERNAL_get_key_down(key); }
        public static bool GetKeyUp(int key) { return INTERNAL_get_key_up(key); }
        public static bool GetMouseButton(int button) { return INTERNAL_get_mouse_button(button); }
        public static bool GetMouseButtonDown(int button) { return INTERNAL_get_mouse_button_down(button); }
        public static bool GetMouseButtonUp(int button) { return INTERNAL_get_mouse_button_up(button); }
    }

    public partial class Transform
    {
        public Vector3 position { get { Vector3 v; INTERNAL_get_position(out v); return v; } set { INTERNAL_set_position(ref value); } }
        public Quaternion rotation { get { Quaternion q; INTERNAL_get_rotation(out q); return q; } set { INTERNAL_set_rotation(ref value); } }
        public Vector3 scale { get { Vector3 v; INTERNAL_get_scale(out v); return v; } set { INTERNAL_set_scale(ref value); } }
        public Vector3 localPosition { get { Vector3 v; INTERNAL_get_local_position(out v); return v; } set { INTERNAL_set_local_position(ref value); } }
        public Quaternion localRotation { get { Quaternion q; INTERNAL_get_local_rotation(out q); return q; } set { INTERNAL_set_local_rotation(ref value); } }
        public Vector3 localScale { get { Vector3 v; INTERNAL_get_local_scale(out v); return v; } set { INTERNAL_set_local_scale(ref value); } }
        public Vector3 forward { get { Vector3 v; INTERNAL_get_forward(out v); return v; } }
        public Vector3 up { get { Vector3 v; INTERNAL_get_up(out v); return v; } }
        public Vector3 left { get { Vector3 v; INTERNAL_get_left(out v); return v; } }
        public Vector3 right { get { Vector3 v; INTERNAL_get_right(out v); return v; } }
        public Transform GetChild(int index) { return INTERNAL_get_child(index); }
        public Transform FindChild(string name) { return INTERNAL_find_child(name); }
        public Vector3 TransformDirection(Vector3 d) { Vector3 v; INTERNAL_TransformDirection(ref d, out v); return v; }
        public Vector3 InverseTransformDirection(Vector3 d) { Vector3 v; INTERNAL_InverseTransformDirection(ref d, out v); return v; }
        public Vector3 TransformPoint(Vector3 p) { Vector3 v; INTERNAL_TransformPoint(ref p, out v); return v; }
        public Vector3 InverseTransformPoint(Vector3 p) { Vector3 v; INTERNAL_InverseTransformPoint(ref p, out v); return v; }
    }

    public partial class Material
    {
        public static Material Load(string path) { return INTERNAL_load(path); }
        public void SetFloat(string name, float value) { INTERNAL_setParameterFloat(name, value); }
        public void SetInt(string name, int value) { INTERNAL_setParameterInt(name, value); }
        public void SetBool(string name, bool value) { INTERNAL_setParameterBool(name, value); }
        public void SetVector2(string name, Vector2 value) { INTERNAL_setParameterVec2(name, ref value); }
        public void SetVector3(string name, Vector3 value) { INTERNAL_setParameterVec3(name, ref value); }
        public void SetVector4(string name, Vector4 value) { INTERNAL_setParameterVec4(name, ref value); }
        public void SetColor(string name, Color value) { INTERNAL_setParameterColor(name, ref value); }
        public void SetMatrix3(string name, Matrix3x3 value) { INTERNAL_setParameterMat3(name, ref value); }
        public void SetMatrix4(string name, Matrix4x4 value) { INTERNAL_setParameterMat4(name, ref value); }
        public void SetTexture(string name, Texture value) { INTERNAL_setParameterTexture(name, value); }
        public float GetFloat(string name) { return INTERNAL_getParameterFloat(name); }
        public int GetInt(string name) { return INTERNAL_getParameterInt(name); }
        public bool GetBool(string name) { return INTERNAL_getParameterBool(name); }
        public Vector2 GetVector2(string name) { Vector2 v; INTERNAL_getParameterVec2(name, out v); return v; }
        public Vector3 GetVector3(string name) { Vector3 v; INTERNAL_getParameterVec3(name, out v); return v; }
        public Vector4 GetVector4(string name) { Vector4 v; INTERNAL_getParameterVec4(name, out v); return v; }
        public Color GetColor(string name) { Color v; INTERNAL_getParameterColor(name, out v); return v; }
        public Matrix3x3 GetMatrix3(string name) { Matrix3x3 v; INTERNAL_getParameterMat3(name, out v); return v; }
        public Matrix4x4 GetMatrix4(string name) { Matrix4x4 v; INTERNAL_getParameterMat4(name, out v); return v; }
        public Texture GetTexture(string name) { return INTERNAL_getParameterTexture(name); }
    }

    public partial class Shader
    {
        public static Shader Load(string path) { return INTERNAL_load(path); }
    }

    public partial class Texture
    {
        public static Texture Load(string path) { return INTERNAL_load(path); }
        // A texture of width x height RGBA8 pixels, row after row; null unless data holds exactly that many.
        public static Texture FromBytesRGBA8(byte[] data, int width, int height) { return INTERNAL_fromBytesRGBA8(data, width, height); }
    }

    public partial class Camera
    {
        public Matrix4x4 viewMatrix { get { Matrix4x4 m; INTERNAL_getViewMatrix(out m); return m; } }
        public Matrix4x4 projectionMatrix { get { Matrix4x4 m; INTERNAL_getProjectionMatrix(out m); return m; } }
        public Vector3 WorldToScreenPoint(Vector3 p) { Vector3 v; INTERNAL_worldToScreenPoint(ref p, out v); return v; }
        public Vector3 ScreenToWorldPoint(Vector3 p) { Vector3 v; INTERNAL_screenToWorldPoint(ref p, out v); return v; }
        public bool IsObjectVisible(GameObject target) { return INTERNAL_isObjectVisible(target); }
        public Texture GetGBufferTexture(int attachment) { return INTERNAL_GetGBufferTexture(attachment); }
    }

    public partial class Light
    {
        public Color color { get { Color c; get_color(out c); return c; } set { set_color(ref value); } }
    }

    public static partial class RenderSettings
    {
        public static Color ambientColor { get { Color c; INTERNAL_get_ambientColor(out c); return c; } set { INTERNAL_set_ambientColor(ref value); } }
    }

    public static partial class QualitySettings
    {
        // Shadow map sizes as levels: 0 is 128 texels up to 5, 4096.
        public static void SetDirectionalShadowsQuality(int level) { INTERNAL_SetDirectionalShadowsQuality(level); }
        public static int GetDirectionalShadowsQuality() { return INTERNAL_GetDirectionalShadowsQuality(); }
        public static void SetPointShadowsQuality(int level) { INTERNAL_SetPointShadowsQuality(level); }
        public static int GetPointShadowsQuality() { return INTERNAL_GetPointShadowsQuality(); }
        public static void SetSpotShadowsQuality(int level) { INTERNAL_SetSpotShadowsQuality(level); }
        public static int GetSpotShadowsQuality() { return INTERNAL_GetSpotShadowsQuality(); }
        public static void SetShadowsCascadesCount(int value) { INTERNAL_SetShadowsCascadesCount(value); }
        public static int GetShadowsCascadesCount() { return INTERNAL_GetShadowsCascadesCount(); }
        public static void SetShadowsSoftness(int value) { INTERNAL_SetShadowsSofteness(value); }
        public static int GetShadowsSoftness() { return INTERNAL_GetShadowsSofteness(); }
    }

    public partial class RenderTexture
    {
        // BGRA8 of that size, with a depth attachment unless colorOnly.
        public RenderTexture(int width, int height, bool colorOnly = false) { INTERNAL_constructor(width, height, colorOnly ? 1 : 0); }
        // format 0 is BGRA8, 1 RGBA16F; isValid tells whether it was made.
        public RenderTexture(int width, int height, bool colorOnly, int format) { INTERNAL_constructorFormat(width, height, colorOnly ? 1 : 0, format); }
        public void Dispose() { INTERNAL_dispose(); }
    }

    public static partial class Graphics
    {
        // Draws the material over the destination inside "OnRenderImage".
        public static void Blit(Material material, RenderTexture destination, bool becomeOutput = true) { INTERNAL_blit(material, destination, becomeOutput); }
        // Writes the back buffer as PNG data to the path on a later frame.
        public static bool CaptureScreenshot(string path) { return INTERNAL_captureScreenshot(path); }
    }

    public static partial class GUI
    {
        // Inside "OnGUI" only.
        public static void DrawImage(Texture texture, Rect rect, Color color, int imageType = 0) { INTERNAL_image(texture, ref rect, ref color, imageType); }
        public static void DrawText(string text, Rect rect, Font font, float fontSize, Color color)
        {
            INTERNAL_text(text, ref rect, font, fontSize, 1.0f, 1.0f, 0, 0, 0, ref color);
        }
        public static bool Button(int id, Rect rect, Texture texture, Color color, bool interactable = true)
        {
            return INTERNAL_button(id, ref rect, texture, texture, texture, texture, ref color, ref color, ref color, ref color, 0, interactable);
        }
    }
}
