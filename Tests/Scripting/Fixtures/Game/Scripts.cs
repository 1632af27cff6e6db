using System;
using NorvaEngine;

// Scripts of the scripting tests. Each reports what it received through
// Debug.Log, which the tests read back from the engine's log.

public class PlayerController : MonoBehaviour
{
    void Update()
    {
        if (name == "boom")
            throw new InvalidOperationException("boom");
        Debug.Log("Update " + name);
    }

    void FixedUpdate() { Debug.Log("FixedUpdate " + name); }

    void Ended(Animation animation, string clip) { Debug.Log("Ended " + clip + (animation == null ? " without" : " with") + " animation"); }

    void OnTriggerEnter(Rigidbody other) { Debug.Log("OnTriggerEnter " + name + (other == null ? " no body" : " body")); }

    void OnWindowResized(int width, int height) { Debug.Log("OnWindowResized " + name + " " + width + "x" + height); }

    void OnCollisionEnter(Collision collision)
    {
        Debug.Log("OnCollisionEnter " + name + " " + collision.point + " " + collision.normal +
                  (collision.other == null ? " no body" : " body"));
    }
}

public class BaseScript : MonoBehaviour
{
    void Update() { Debug.Log("BaseScript.Update " + name); }
}

// Declares no Update of its own.
public class DerivedScript : BaseScript
{
}

public class IntUpdate : MonoBehaviour
{
    void Update(int value) { Debug.Log("Update(int) " + name); }
}

public class SelfDestroyer : MonoBehaviour
{
    void FixedUpdate()
    {
        Debug.Log("SelfDestroyer.FixedUpdate " + name);
        Destroy(gameObject);
    }
}

public class PositionProbe : MonoBehaviour
{
    public void Probe(Transform target)
    {
        Vector3 p = target.position;
        Debug.Log("Probe read " + p);
        target.position = new Vector3(p.x + 1, p.y + 2, p.z + 3);
    }
}

// Calls each overloaded internal call once.
public class OverloadCaller : MonoBehaviour
{
    void Update()
    {
        Material material = new Material("fixture");
        Debug.Log("material " + material.name);
        Debug.Log("screenshot " + Graphics.CaptureScreenshot(null));
        Graphics.Blit(null, null, true);
        Mesh mesh = new Mesh();
        mesh.RemoveSubMesh((SubMesh)null);
        mesh.RemoveSubMesh(3);
        Debug.Log("sub-meshes " + mesh.subMeshCount);
    }
}

// The Player fixture: one line per event on the standard output.
public class Lifecycle : MonoBehaviour
{
    void Awake() { Console.WriteLine("Awake " + name); }
    void Start() { Console.WriteLine("Start " + name); }
    void OnSceneLoaded() { Console.WriteLine("OnSceneLoaded " + name); }
    void Update() { Console.WriteLine("Update " + name); }
    void OnApplicationQuit() { Console.WriteLine("OnApplicationQuit " + name); }
}

// Not a script class: its own MonoBehaviour in another namespace.
namespace Fixture
{
    public class MonoBehaviour : NorvaEngine.MonoBehaviour
    {
    }
}

public abstract class AbstractScript : MonoBehaviour
{
}

// An Update for the benchmark that only counts its calls, so that the
// benchmark can tell every script was reached.
public class CountedUpdate : MonoBehaviour
{
    public static int calls;
    void Update() { ++calls; }
}

// Reports the mouse events of the UI element it is given.
public class UIWatcher : MonoBehaviour
{
    void Watch(UIElement element)
    {
        element.onMouseEnter += (e, p) => Debug.Log("enter " + p.x + " " + p.y + (e == element ? " same" : " other"));
        element.onMouseDown += (e, b, p) => Debug.Log("down " + b + " " + p.x + " " + p.y);
    }
}
