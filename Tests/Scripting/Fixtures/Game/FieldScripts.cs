using System;
using NorvaEngine;

// Scripts of the field and event cases.

public enum Mode { First, Second }

public class Partner : MonoBehaviour
{
}

// One public field of every kind the engine stores, and some it does not.
public class AllFields : MonoBehaviour
{
    public int count = 7;
    public float speed = 1.5f;
    public bool flag;
    public string label = "start";
    public string[] tags;
    public Vector2 offset;
    public Vector3 axis;
    public Vector4 plane;
    public Quaternion turn;
    public Color tint;
    public GameObject target;
    public Transform anchor;
    public Camera view;
    public Partner partner;
    public Prefab prefab;
    public Material material;
    public Texture texture;
    public double ratio = 2.5;
    public Mode mode = Mode.Second;
    public Hidden.Helper helper;
    private int secret = 3;
    public static int shared = 4;

    public int Secret() { return secret; }
}

namespace Hidden
{
    public class Helper : NorvaEngine.MonoBehaviour
    {
    }
}

public class BaseFields : MonoBehaviour
{
    public int level = 1;
}

// Redeclares the base's field.
public class DerivedFields : BaseFields
{
    public new int level = 2;
}

// Reports its events with the object's name.
public class Events : MonoBehaviour
{
    public int value;
    void Awake() { Debug.Log("Awake " + name); }
    void Start() { Debug.Log("Start " + name); }
    void OnStateChanged() { Debug.Log("OnStateChanged " + name); }
    void OnDestroy() { Debug.Log("OnDestroy " + name); }
}

public class OtherEvents : MonoBehaviour
{
    public int value;
    void Awake() { Debug.Log("Other.Awake " + name); }
    void OnDestroy() { Debug.Log("Other.OnDestroy " + name); }
}
