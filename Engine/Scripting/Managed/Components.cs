namespace NorvaEngine
{
    public partial class Rigidbody : Component {}
    public partial class Animation : Component
    {
        // Called by the engine when a clip ends.
        public delegate void EndedHandler(Animation animation, string clip);
        public event EndedHandler onEnded;

        internal void CallOnEnded(Animation animation, string clip)
        {
            if (onEnded != null)
                onEnded(animation, clip);
        }
    }
    public partial class AudioSource : Component {}
    public partial class AudioListener : Component {}
    public partial class NavMeshAgent : Component {}
    public partial class NavMeshObstacle : Component {}
    public partial class Camera : Component {}
    public partial class Light : Component {}
    public partial class MeshRenderer : Component {}
    public partial class Spline : Component {}
    public partial class VideoPlayer : Component {}
    public partial class Vehicle : Component {}
    public partial class ParticleSystem : Component {}
    public partial class Terrain : Component {}
    public partial class Water : Component {}

    public partial class Collider : Component {}
    public partial class BoxCollider : Collider {}
    public partial class SphereCollider : Collider {}
    public partial class CapsuleCollider : Collider {}
    public partial class MeshCollider : Collider {}
    public partial class TerrainCollider : Collider {}

    public partial class ConeTwistJoint : Component {}
    public partial class FixedJoint : Component {}
    public partial class FreeJoint : Component {}
    public partial class HingeJoint : Component {}

    // Base of the game UI components; the engine reports pointer events through the static CallOn* methods.
    public partial class UIElement : Component
    {
        public delegate void PointerHandler(UIElement element, Vector2 position);
        public delegate void ButtonHandler(UIElement element, int button, Vector2 position);
        public event PointerHandler onMouseEnter;
        public event PointerHandler onMouseExit;
        public event PointerHandler onMouseMove;
        public event ButtonHandler onMouseDown;
        public event ButtonHandler onMouseUp;

        internal static void CallOnMouseEnter(UIElement element, Vector2 position) { if (element != null && element.onMouseEnter != null) element.onMouseEnter(element, position); }
        internal static void CallOnMouseExit(UIElement element, Vector2 position) { if (element != null && element.onMouseExit != null) element.onMouseExit(element, position); }
        internal static void CallOnMouseMove(UIElement element, Vector2 position) { if (element != null && element.onMouseMove != null) element.onMouseMove(element, position); }
        internal static void CallOnMouseDown(UIElement element, int button, Vector2 position) { if (element != null && element.onMouseDown != null) element.onMouseDown(element, button, position); }
        internal static void CallOnMouseUp(UIElement element, int button, Vector2 position) { if (element != null && element.onMouseUp != null) element.onMouseUp(element, button, position); }
    }
    public partial class Canvas : UIElement {}
    public partial class Text : UIElement {}
    public partial class Image : UIElement {}
    public partial class Button : UIElement {}
    public partial class TextInput : UIElement {}
    public partial class Mask : UIElement {}
}
