namespace NorvaEngine
{
    public static partial class Physics
    {
        // The nearest rigid body on the mask's layers along the segment; true when the segment touched anything.
        public static bool Raycast(Vector3 start, Vector3 end, out RaycastHit hit, int layerMask = -1)
        {
            INTERNAL_raycast(ref start, ref end, layerMask, out hit);
            return hit.hit;
        }
        // The bodies the sphere touches (null for each touched object that is no body).
        public static Rigidbody[] OverlapSphere(Vector3 center, float radius, int layerMask = -1)
        {
            return INTERNAL_overlapSphere(ref center, radius, layerMask);
        }
    }

    public partial class Rigidbody
    {
        public Vector3 position { get { Vector3 v = new Vector3(); INTERNAL_get_position(out v); return v; } set { INTERNAL_set_position(ref value); } }
        public Quaternion rotation { get { Quaternion q = new Quaternion(); INTERNAL_get_rotation(out q); return q; } set { INTERNAL_set_rotation(ref value); } }
        public Vector3 linearVelocity { get { Vector3 v = new Vector3(); INTERNAL_get_linear_velocity(out v); return v; } set { INTERNAL_set_linear_velocity(ref value); } }
        // Radians per second.
        public Vector3 angularVelocity { get { Vector3 v = new Vector3(); INTERNAL_get_angular_velocity(out v); return v; } set { INTERNAL_set_angular_velocity(ref value); } }
        public bool isKinematic { get { return INTERNAL_get_is_kinematic(); } set { INTERNAL_set_is_kinematic(value); } }
        public float mass { get { return INTERNAL_get_mass(); } set { INTERNAL_set_mass(value); } }
        public void AddForce(Vector3 force) { Vector3 at = new Vector3(); INTERNAL_add_force(ref force, ref at); }
        // The force at a point relative to the body's centre.
        public void AddForce(Vector3 force, Vector3 relativePosition) { INTERNAL_add_force(ref force, ref relativePosition); }
        public void AddTorque(Vector3 torque) { INTERNAL_add_torque(ref torque); }
    }

    public partial class Collider
    {
        public Vector3 offset { get { Vector3 v = new Vector3(); INTERNAL_get_offset(out v); return v; } set { INTERNAL_set_offset(ref value); } }
        public Quaternion rotation { get { Quaternion q = new Quaternion(); INTERNAL_get_rotation(out q); return q; } set { INTERNAL_set_rotation(ref value); } }
    }

    public partial class BoxCollider
    {
        public Vector3 size { get { Vector3 v = new Vector3(); INTERNAL_get_size(out v); return v; } set { INTERNAL_set_size(ref value); } }
    }

    public partial class FixedJoint
    {
        public Vector3 anchor { get { Vector3 v = new Vector3(); INTERNAL_get_anchor(out v); return v; } set { INTERNAL_set_anchor(ref value); } }
        public Vector3 connectedAnchor { get { Vector3 v = new Vector3(); INTERNAL_get_connectedAnchor(out v); return v; } set { INTERNAL_set_connectedAnchor(ref value); } }
    }

    public partial class HingeJoint
    {
        public Vector3 anchor { get { Vector3 v = new Vector3(); INTERNAL_get_anchor(out v); return v; } set { INTERNAL_set_anchor(ref value); } }
        public Vector3 connectedAnchor { get { Vector3 v = new Vector3(); INTERNAL_get_connectedAnchor(out v); return v; } set { INTERNAL_set_connectedAnchor(ref value); } }
        // Stored as given, not normalised.
        public Vector3 axis { get { Vector3 v = new Vector3(); INTERNAL_get_axis(out v); return v; } set { INTERNAL_set_axis(ref value); } }
    }

    public partial class ConeTwistJoint
    {
        public Vector3 anchor { get { Vector3 v = new Vector3(); INTERNAL_get_anchor(out v); return v; } set { INTERNAL_set_anchor(ref value); } }
        public Vector3 connectedAnchor { get { Vector3 v = new Vector3(); INTERNAL_get_connectedAnchor(out v); return v; } set { INTERNAL_set_connectedAnchor(ref value); } }
        // Swing spans and twist span in radians.
        public Vector3 limits { get { Vector3 v = new Vector3(); INTERNAL_get_limits(out v); return v; } set { INTERNAL_set_limits(ref value); } }
    }

    public partial class FreeJoint
    {
        public Vector3 anchor { get { Vector3 v = new Vector3(); INTERNAL_get_anchor(out v); return v; } set { INTERNAL_set_anchor(ref value); } }
        public Vector3 connectedAnchor { get { Vector3 v = new Vector3(); INTERNAL_get_connectedAnchor(out v); return v; } set { INTERNAL_set_connectedAnchor(ref value); } }
        // Radians; an exact 0 is kept as -1e-8 (min) or 1e-8 (max).
        public Vector3 limitMin { get { Vector3 v = new Vector3(); INTERNAL_get_limitMin(out v); return v; } set { INTERNAL_set_limitMin(ref value); } }
        public Vector3 limitMax { get { Vector3 v = new Vector3(); INTERNAL_get_limitMax(out v); return v; } set { INTERNAL_set_limitMax(ref value); } }
    }

    public partial class Vehicle
    {
        // Steering in degrees.
        public float GetSteering(int wheel) { return INTERNAL_getSteering(wheel); }
        public void SetSteering(float degrees, int wheel) { INTERNAL_setSteering(degrees, wheel); }
        public void SetBrake(float brake, int wheel) { INTERNAL_setBreak(brake, wheel); }
        public void ApplyEngineForce(float force, int wheel) { INTERNAL_applyEngineForce(force, wheel); }
    }

    public partial class AudioSource
    {
        public void Play() { INTERNAL_play(); }
        public void Pause() { INTERNAL_pause(); }
        public void Resume() { INTERNAL_resume(); }
        public void Stop() { INTERNAL_stop(); }
    }

    public partial class UIElement
    {
        public Color color { get { Color c = new Color(); INTERNAL_getColor(out c); return c; } set { INTERNAL_setColor(ref value); } }
        // Changing the anchor keeps the element and its children in place.
        public Vector2 anchor { get { Vector2 v = new Vector2(); INTERNAL_getAnchor(out v); return v; } set { INTERNAL_setAnchor(ref value); } }
        // 0 Left, 1 Center, 2 Right, 3 Stretch.
        public int horizontalAlignment { get { return INTERNAL_getHorizontalAlignment(); } set { INTERNAL_setHorizontalAlignment(value); } }
        // 0 Top, 1 Middle, 2 Bottom, 3 Stretch.
        public int verticalAlignment { get { return INTERNAL_getVerticalAlignment(); } set { INTERNAL_setVerticalAlignment(value); } }
        public Vector2 size { get { Vector2 v = new Vector2(); INTERNAL_getSize(out v); return v; } set { INTERNAL_setSize(ref value); } }
        public Vector3 position { get { Vector3 v = new Vector3(); INTERNAL_getPosition(out v); return v; } set { INTERNAL_setPosition(ref value); } }
        // Left, top, right and bottom on the screen in pixels.
        public ScreenRect rect { get { ScreenRect r = new ScreenRect(); INTERNAL_getRect(out r); return r; } }
    }

    public partial class Button
    {
        public Color hoverStateColor { get { Color c = new Color(); INTERNAL_getHoverStateColor(out c); return c; } set { INTERNAL_setHoverStateColor(ref value); } }
        public Color activeStateColor { get { Color c = new Color(); INTERNAL_getActiveStateColor(out c); return c; } set { INTERNAL_setActiveStateColor(ref value); } }
        public Color disabledStateColor { get { Color c = new Color(); INTERNAL_getDisabledStateColor(out c); return c; } set { INTERNAL_setDisabledStateColor(ref value); } }
    }

    public partial class TextInput
    {
        public Color hoverStateColor { get { Color c = new Color(); INTERNAL_getHoverStateColor(out c); return c; } set { INTERNAL_setHoverStateColor(ref value); } }
        public Color activeStateColor { get { Color c = new Color(); INTERNAL_getActiveStateColor(out c); return c; } set { INTERNAL_setActiveStateColor(ref value); } }
        public Color disabledStateColor { get { Color c = new Color(); INTERNAL_getDisabledStateColor(out c); return c; } set { INTERNAL_setDisabledStateColor(ref value); } }
        public int textHorizontalAlignment { get { return INTERNAL_get_textHorizontalAlignment(); } set { INTERNAL_set_textHorizontalAlignment(value); } }
        public int textVerticalAlignment { get { return INTERNAL_get_textVerticalAlignment(); } set { INTERNAL_set_textVerticalAlignment(value); } }
    }

    public partial class Text
    {
        // 0 left, 1 center, 2 right.
        public int textHorizontalAlignment { get { return INTERNAL_get_textHorizontalAlignment(); } set { INTERNAL_set_textHorizontalAlignment(value); } }
        // 0 top, 1 middle, 2 bottom.
        public int textVerticalAlignment { get { return INTERNAL_get_textVerticalAlignment(); } set { INTERNAL_set_textVerticalAlignment(value); } }
    }

    public partial class Animation
    {
        public void Play(string clip) { INTERNAL_play(clip); }
        // Fades into the clip over the length in seconds (0 or less: at once).
        public void CrossFade(string clip, float fadeLength) { INTERNAL_crossFade(clip, fadeLength); }
        public void Stop() { INTERNAL_stop(); }
        public void SetLoop(string clip, bool loop) { INTERNAL_setLoop(clip, loop); }
        public bool GetLoop(string clip) { return INTERNAL_getLoop(clip); }
        public bool IsPlaying(string clip) { return INTERNAL_isPlaying(clip); }
        // Fills the entry at the index; an index outside the list leaves `info` as it was.
        public void GetAnimationClipInfo(int index, ref AnimationClipInfo info) { INTERNAL_getAnimationClipInfo(index, out info); }
        public AnimationClipInfo GetAnimationClipInfo(int index)
        {
            AnimationClipInfo info = new AnimationClipInfo();
            INTERNAL_getAnimationClipInfo(index, out info);
            return info;
        }
    }

    public partial class Spline
    {
        // Points are in the spline object's local space.
        public void AddPoint(Vector3 point) { INTERNAL_addPoint(ref point); }
        public void RemovePoint(int index) { INTERNAL_removePoint(index); }
        public Vector3 GetPoint(int index) { Vector3 v = new Vector3(); INTERNAL_getPoint(index, out v); return v; }
        public void SetPoint(int index, Vector3 point) { INTERNAL_setPoint(index, ref point); }
        // The curve's world point at t in 0..1.
        public Vector3 GetSplinePoint(float t) { Vector3 v = new Vector3(); INTERNAL_getSplinePoint(t, out v); return v; }
        // The unit tangent at t in the spline's local space.
        public Vector3 GetSplineDirection(float t) { Vector3 v = new Vector3(); INTERNAL_getSplineDirection(t, out v); return v; }
    }

    public partial class NavMeshAgent
    {
        // Setting the target finds a new path.
        public Vector3 targetPosition { get { Vector3 v = new Vector3(); INTERNAL_getTargetPosition(out v); return v; } set { INTERNAL_setTargetPosition(ref value); } }
    }

    public static partial class PlayerPrefs
    {
        public static void SetInt(string key, int value) { TrySetInt(key, value); }
        public static void SetFloat(string key, float value) { TrySetFloat(key, value); }
        public static void SetString(string key, string value) { TrySetString(key, value); }
        public static int GetInt(string key) { return GetInt(key, 0); }
        public static float GetFloat(string key) { return GetFloat(key, 0.0f); }
        public static string GetString(string key) { return GetString(key, ""); }
    }
}
