namespace NorvaEngine
{
    // The static classes of the API; their members are internal calls.
    public static partial class Debug
    {
        public static void Log(object message)
        {
            INTERNAL_log(message != null ? message.ToString() : null);
        }
    }

    public static partial class Input {}
    public static partial class Time {}
    public static partial class Screen {}
    public static partial class Application {}
    public static partial class Cursor {}
    public static partial class GUI {}
    public static partial class Graphics {}
    public static partial class LayerMask {}
    public static partial class Physics {}
    public static partial class Random {}
    public static partial class RenderSettings {}
    public static partial class SceneManager {}
    public static partial class QualitySettings {}
    public static partial class PlayerPrefs {}
}
