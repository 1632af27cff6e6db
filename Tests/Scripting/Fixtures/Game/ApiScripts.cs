using System;
using System.Globalization;
using NorvaEngine;

// Scripts that drive the C# API from the tests: each method logs what the
// API gave back, one Debug.Log line per value.
public class ApiProbe : MonoBehaviour
{
    static string F(float v) { return v.ToString("0.####", CultureInfo.InvariantCulture); }
    static string V(Vector3 v) { return "(" + F(v.x) + ", " + F(v.y) + ", " + F(v.z) + ")"; }
    static string Q(Quaternion q) { return "(" + F(q.x) + ", " + F(q.y) + ", " + F(q.z) + ", " + F(q.w) + ")"; }
    static string C(Color c) { return "(" + F(c.r) + ", " + F(c.g) + ", " + F(c.b) + ", " + F(c.a) + ")"; }
    static string N(object o) { return o == null ? "null" : "set"; }

    public void AddComponents()
    {
        Camera first = gameObject.AddComponent<Camera>();
        Camera second = gameObject.AddComponent<Camera>();
        Debug.Log("camera same " + (first != null && first == second));
        Debug.Log("script twice " + (gameObject.AddComponent<Starter>() != gameObject.AddComponent<Starter>()));
        Debug.Log("transform " + N(gameObject.AddComponent<Transform>()));
        Debug.Log("text input " + N(gameObject.AddComponent<TextInput>()));
        Debug.Log("video player " + N(gameObject.AddComponent<VideoPlayer>()));
        Debug.Log("component " + N(gameObject.GetComponent(typeof(Component))));
        Debug.Log("camera found " + (gameObject.GetComponent<Camera>() == first));
        Debug.Log("light " + N(gameObject.AddComponent<Light>()) + " mesh renderer " + N(gameObject.AddComponent<MeshRenderer>()));
        Debug.Log("components " + gameObject.components.Length);
    }

    public void FindAndTags()
    {
        GameObject found = GameObject.Find("findme");
        Debug.Log("found " + (found == null ? "null" : found.name));
        Debug.Log("by unique name " + (GameObject.GetByUniqueName(found.uniqueName) == found));
        Debug.Log("missing " + N(GameObject.Find("nobody")));
        found.tag = "Player";
        Debug.Log("tag " + found.tag);
        found.tag = "Unknown";
        Debug.Log("tag kept " + found.tag);
        found.layer = 3;
        Debug.Log("layer " + found.layer);
        GameObject made = new GameObject();
        Debug.Log("new " + made.name + " " + (made.transform != null) + " " + (GameObject.GetByUniqueName(made.uniqueName) == made));
        Debug.Log("starters " + MonoBehaviour.FindObjectsOfType<Starter>().Length + " first " + N(MonoBehaviour.FindObjectOfType<Starter>()));
    }

    public void Spawn(Prefab prefab)
    {
        GameObject root = prefab.Instantiate(new Vector3(1, 2, 3), Quaternion.identity);
        Debug.Log("spawned " + (root == null ? "null" : root.name + " at " + V(root.transform.position)));
    }

    public void CloneSelf()
    {
        GameObject copy = gameObject.Clone();
        Debug.Log("clone " + copy.name + " " + (copy != gameObject) + " tag " + copy.tag);
    }

    public void RandomCases()
    {
        Debug.Log("float " + F(NorvaEngine.Random.RangeFloat(2, 2)));
        for (int i = 0; i < 4; ++i)
            Debug.Log("int " + NorvaEngine.Random.RangeInt(5, 2));
        Debug.Log("equal " + NorvaEngine.Random.RangeInt(3, 3));
    }

    public void StopTime() { Time.timeScale = 0; }

    public void ReadTime()
    {
        Debug.Log("time " + F(Time.timeSinceGameStart) + " scaled " + F(Time.timeSinceGameStartScaled) + " level " + F(Time.timeSinceLevelStart) + " level scaled " + F(Time.timeSinceLevelStartScaled));
    }

    public void ReadKey(int key)
    {
        Debug.Log("key " + Input.GetKey(key) + " down " + Input.GetKeyDown(key) + " up " + Input.GetKeyUp(key));
    }

    public void Lock() { Cursor.locked = true; }

    public void ReadMovement()
    {
        Vector2 d = Input.cursorDirection;
        Debug.Log("movement " + F(d.x) + " " + F(d.y));
    }

    public void RequestScenes()
    {
        SceneManager.LoadScene("First.scene");
        SceneManager.LoadScene("Second.scene");
    }

    public void Rotations()
    {
        Debug.Log("euler " + Q(Quaternion.Euler(90, 0, 0)));
        Debug.Log("angles " + V(Quaternion.AngleAxis(-30, new Vector3(0, 1, 0)).eulerAngles));
        Debug.Log("look z " + Q(Quaternion.LookRotation(new Vector3(0, 0, 1))));
        Debug.Log("look x " + Q(Quaternion.LookRotation(new Vector3(1, 0, 0))));
        Debug.Log("look up " + Q(Quaternion.LookRotation(new Vector3(0, 1, 0))));
        Debug.Log("look zero " + Q(Quaternion.LookRotation(Vector3.zero)));
        Debug.Log("axis " + Q(Quaternion.AngleAxis(180, new Vector3(0, 2, 0))));
        Quaternion a = Quaternion.Euler(0, 40, 0);
        Debug.Log("slerp " + Q(Quaternion.Slerp(a, new Quaternion(-a.x, -a.y, -a.z, -a.w), 0.7f)));
    }

    public void Scales(Transform root, Transform child)
    {
        root.scale = new Vector3(0, 2, 0);
        Debug.Log("root " + V(root.scale) + " local " + V(root.localScale));
        root.scale = new Vector3(4, 4, 4);
        child.scale = new Vector3(2, 2, 2);
        Debug.Log("child local " + V(child.localScale));
        Debug.Log("children " + root.childCount + " " + (root.GetChild(0) == child) + " " + N(root.GetChild(1)) + " " + N(root.GetChild(-1)));
        Debug.Log("find " + (root.FindChild("child") == child) + " " + N(root.FindChild("grandchild")));
        Debug.Log("axes " + V(child.forward) + " " + V(child.up) + " " + V(child.left) + " " + V(child.right));
    }

    Transform kept;
    public void Keep(Transform target) { kept = target; }
    public void ReadKept()
    {
        Debug.Log("kept " + V(kept.position) + " " + Q(kept.rotation) + " " + kept.childCount + " " + N(kept.parent));
        kept.position = new Vector3(1, 1, 1);
    }

    public void Materials()
    {
        Material a = new Material("M");
        Material b = new Material("M");
        Debug.Log("material " + a.name);
        Debug.Log("material " + b.name);
        Debug.Log("shader " + N(a.shader));
        Matrix3x3 m = new Matrix3x3();
        m.m00 = 1; m.m01 = 2; m.m02 = 3; m.m10 = 4; m.m11 = 5; m.m12 = 6; m.m20 = 7; m.m21 = 8; m.m22 = 9;
        a.SetMatrix3("u_m3", m);
        Matrix3x3 r = a.GetMatrix3("u_m3");
        Debug.Log("mat3 " + r.m00 + " " + r.m01 + " " + r.m02 + " " + r.m10 + " " + r.m11 + " " + r.m12 + " " + r.m20 + " " + r.m21 + " " + r.m22);
        Matrix4x4 i = a.GetMatrix4("missing");
        Debug.Log("mat4 " + i.m00 + " " + i.m01 + " " + i.m11 + " " + i.m22 + " " + i.m33 + " " + i.m30);
        Debug.Log("color " + C(a.GetColor("missing")) + " vec3 " + V(a.GetVector3("missing")));
        a.SetFloat("u_f", 2.5f);
        Debug.Log("float " + F(a.GetFloat("u_f")) + " int " + a.GetInt("u_f"));
        a.SetColor("u_c", new Color(0.25f, 0.5f, 0.75f, 1));
        Debug.Log("set color " + C(a.GetColor("u_c")));
        Debug.Log("missing texture " + N(Texture.Load("nothing.png")) + " " + N(Material.Load("nothing.material")));
    }


    public void CameraAndLight(GameObject ahead, GameObject behind)
    {
        Camera camera = gameObject.AddComponent<Camera>();
        camera.fov = 0;
        Debug.Log("fov " + F(camera.fov));
        camera.fov = 200;
        Debug.Log("fov " + F(camera.fov));
        camera.farClipDistance = 0.5f;
        Debug.Log("far " + F(camera.farClipDistance));
        camera.nearClipDistance = -1;
        Debug.Log("near " + F(camera.nearClipDistance));
        camera.fov = 60;
        camera.farClipDistance = 1000;
        camera.nearClipDistance = 0.1f;
        Debug.Log("visible ahead " + camera.IsObjectVisible(ahead) + " behind " + camera.IsObjectVisible(behind) + " null " + camera.IsObjectVisible(null));
        Debug.Log("gbuffer " + N(camera.GetGBufferTexture(5)) + " target " + N(camera.renderTarget));
        Light light = gameObject.AddComponent<Light>();
        light.type = 2;
        Debug.Log("bias " + light.bias.ToString("0.#####", CultureInfo.InvariantCulture));
        light.type = 0;
        Debug.Log("bias " + F(light.bias));
        light.bias = 0.5f;
        light.type = 7;
        Debug.Log("bias " + F(light.bias));
        light.outerRadius = 45;
        light.innerRadius = 50;
        Debug.Log("cone " + F(light.innerRadius) + " " + F(light.outerRadius));
        light.color = new Color(0.5f, 0.25f, 1, 1);
        Debug.Log("light color " + C(light.color));
        light.radius = -3;
        Debug.Log("radius " + F(light.radius));
    }

    public void Quality()
    {
        QualitySettings.SetDirectionalShadowsQuality(3);
        Debug.Log("directional " + QualitySettings.GetDirectionalShadowsQuality());
        QualitySettings.SetSpotShadowsQuality(-2);
        Debug.Log("spot " + QualitySettings.GetSpotShadowsQuality());
        QualitySettings.SetPointShadowsQuality(9);
        Debug.Log("point " + QualitySettings.GetPointShadowsQuality());
        QualitySettings.SetShadowsCascadesCount(2);
        Debug.Log("cascades " + QualitySettings.GetShadowsCascadesCount());
        QualitySettings.SetShadowsSoftness(2);
        Debug.Log("softness " + QualitySettings.GetShadowsSoftness());
        QualitySettings.SetShadowsSoftness(9);
        Debug.Log("softness " + QualitySettings.GetShadowsSoftness());
        QualitySettings.SetShadowsDistance(150);
        Debug.Log("distance " + QualitySettings.GetShadowsDistance());
        QualitySettings.SetWindowSize(0, 100);
        Debug.Log("window " + QualitySettings.GetWindowWidth() + "x" + QualitySettings.GetWindowHeight());
        RenderSettings.ambientColor = new Color(0.1f, 0.2f, 0.3f, 1);
        Debug.Log("ambient " + C(RenderSettings.ambientColor));
    }

    public void Meshes()
    {
        SubMesh sub = new SubMesh();
        sub.vertices = new Vector3[] { new Vector3(1, 0, 0), new Vector3(0, 1, 0), new Vector3(0, 0, 1) };
        Debug.Log("vertices " + sub.vertices.Length + " colour " + C(sub.colors[0]) + " normal " + V(sub.normals[0]));
        sub.normals = new Vector3[4];
        Debug.Log("vertices " + sub.vertices.Length + " fourth " + V(sub.vertices[3]));
        sub.colors = new Color[] { new Color(0.5f, 1.5f, -1, 1), new Color(1, 1, 1, 1) };
        Color c = sub.colors[0];
        Debug.Log("colours " + sub.colors.Length + " " + Math.Round(c.r * 255) + " " + Math.Round(c.g * 255) + " " + Math.Round(c.b * 255) + " " + Math.Round(c.a * 255));
        sub.indices = new int[] { 0, 1, 2, -1, 5, 7 };
        int[] back = sub.indices;
        Debug.Log("indices " + back.Length + " " + back[3] + " " + back[5]);

        Mesh mesh = new Mesh();
        Mesh other = new Mesh();
        SubMesh second = new SubMesh();
        mesh.AddSubMesh(sub);
        mesh.AddSubMesh(second);
        mesh.AddSubMesh(sub);
        Debug.Log("mesh " + mesh.subMeshCount + " parent " + (sub.parent == mesh) + " " + N(mesh.GetSubMesh(2)) + " " + N(mesh.GetSubMesh(-1)));
        other.AddSubMesh(second);
        Debug.Log("moved " + mesh.subMeshCount + " " + other.subMeshCount + " " + (second.parent == other));
        sub.Destroy();
        Debug.Log("destroyed " + mesh.subMeshCount + " " + N(sub.parent) + " " + N(sub.vertices));
        mesh.RemoveSubMesh(0);
        other.RemoveSubMesh(second);
        Debug.Log("removed " + mesh.subMeshCount + " " + other.subMeshCount + " " + N(second.parent));

        MeshRenderer renderer = gameObject.AddComponent<MeshRenderer>();
        renderer.mesh = other;
        Debug.Log("renderer mesh " + (renderer.mesh == other));
        other.Destroy();
        Debug.Log("after destroy " + N(renderer.mesh) + " " + other.subMeshCount);
    }

    public void SharedMaterials(MeshRenderer renderer, Material replacement)
    {
        Material copy = renderer.GetMaterial(0);
        Debug.Log("copy " + N(copy) + " " + (copy == renderer.GetMaterial(0)) + " " + (copy != renderer.GetSharedMaterial(0)));
        renderer.SetSharedMaterial(0, replacement);
        Debug.Log("copy gone " + (copy.name == null));
        Material fresh = renderer.GetMaterial(0);
        Debug.Log("fresh " + (fresh != null && fresh != copy && fresh.name.StartsWith(replacement.name + "_")));
        Debug.Log("shared " + (renderer.GetSharedMaterial(0) == replacement) + " count " + renderer.sharedMaterialsCount + " " + N(renderer.GetSharedMaterial(1)));
    }


}

// Logs its Start and Update.
public class Starter : MonoBehaviour
{
    void Start() { Debug.Log("Start " + name); }
}

// Destroys the Victim script of its object in Update.
public class Destroyer : MonoBehaviour
{
    void Update()
    {
        Debug.Log("Destroyer.Update");
        Destroy(GetComponent<Victim>());
    }
}

public class Victim : MonoBehaviour
{
    void Update() { Debug.Log("Victim.Update"); }
    void OnDestroy() { Debug.Log("Victim.OnDestroy"); }
}

// Blits 17 times into its own render texture in each "OnRenderImage".
public class Effects : MonoBehaviour
{
    Material material;
    RenderTexture target;

    public void Use(Material value) { material = value; }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Debug.Log("OnRenderImage " + source.width + "x" + source.height + " " + (source.colorTexture != null) + " " + (destination == null ? "no destination" : "destination"));
        if (target == null)
            target = new RenderTexture(source.width, source.height);
        for (int i = 0; i < 17; ++i)
            Graphics.Blit(material, target, true);
    }

    public void Shoot(string path) { Debug.Log("requested " + Graphics.CaptureScreenshot(path)); }

    public void Pixels()
    {
        Texture t = Texture.FromBytesRGBA8(new byte[16], 2, 2);
        Debug.Log("texture " + (t == null ? "null" : t.width + "x" + t.height + " " + t.name.Length));
        Debug.Log("short " + (Texture.FromBytesRGBA8(new byte[15], 2, 2) == null));
        RenderTexture bad = new RenderTexture(16, 16, false, 2);
        Debug.Log("format 2 " + bad.isValid);
        RenderTexture hdr = new RenderTexture(16, 16, true, 1);
        Debug.Log("format 1 " + hdr.isValid + " " + hdr.colorFormat + " " + (hdr.depthTexture == null) + " " + (hdr.colorTexture != null));
        RenderTexture small = new RenderTexture(4, 4);
        Debug.Log("small " + small.width + "x" + small.height + " " + small.isValid + " " + (small.depthTexture != null));
        Camera camera = gameObject.GetComponent<Camera>();
        camera.renderTarget = small;
        Debug.Log("target " + (camera.renderTarget == small));
        small.Dispose();
        Debug.Log("disposed " + (camera.renderTarget == null) + " " + small.width);
    }
}

// Draws an image, a text and a button in "OnGUI"; Draw runs the same outside it.
public class GuiDrawer : MonoBehaviour
{
    void OnGUI() { Draw(); }

    public void Draw()
    {
        GUI.DrawImage(null, new Rect(0, 0, 20, 20), new Color(1, 0, 0, 1));
        GUI.DrawText("hi", new Rect(0, 20, 60, 20), null, 14, new Color(1, 1, 1, 1));
        Debug.Log("button " + GUI.Button(7, new Rect(10, 40, 50, 20), null, new Color(0, 1, 0, 1)));
    }
}
