using NorvaEngine;

// Calls the gameplay families of the C# API (physics, audio and video, UI,
// animation, splines, agents, particles, preferences) and logs what they return.
public class GameplayProbe : MonoBehaviour
{
    static string Name(Component c) { return c == null ? "null" : c.gameObject.name; }
    // Rounded to three places, without negative zeros.
    static string F(float f) { return ((float)System.Math.Round(f, 3) + 0.0f).ToString("F3"); }
    static string V(Vector3 v) { return "(" + F(v.x) + ", " + F(v.y) + ", " + F(v.z) + ")"; }
    // Exact.
    static string R(Vector3 v) { return "(" + v.x.ToString("R") + ", " + v.y.ToString("R") + ", " + v.z.ToString("R") + ")"; }

    // Physics.

    public void RayDown(int mask)
    {
        RaycastHit hit;
        bool touched = Physics.Raycast(new Vector3(0, 10, 0), new Vector3(0, -10, 0), out hit, mask);
        Debug.Log("ray " + touched + " " + hit.hit + " " + Name(hit.rigidbody) + " " + V(hit.point) + " " + V(hit.normal));
    }

    public void Overlap(int mask)
    {
        Rigidbody[] found = Physics.OverlapSphere(new Vector3(0, 0, 0), 1.0f, mask);
        string text = "overlap " + found.Length + " " + found.GetType().GetElementType().Name;
        foreach (Rigidbody body in found)
            text += " " + Name(body);
        Debug.Log(text);
    }

    public void Steering(Vehicle vehicle)
    {
        vehicle.SetSteering(90, 0);
        Debug.Log("steering " + vehicle.GetSteering(0).ToString("F3") + " wheels " + vehicle.numWheels
                  + " bad " + vehicle.GetSteering(-1) + " " + vehicle.GetSteering(vehicle.numWheels));
        vehicle.SetSteering(45, vehicle.numWheels);
        vehicle.SetSteering(45, -1);
    }

    public void FreeLimits(FreeJoint joint)
    {
        joint.limitMin = new Vector3(0, 1, -0.0f);
        joint.limitMax = new Vector3(0, 0, 2);
        Debug.Log("limits " + R(joint.limitMin) + " " + R(joint.limitMax));
    }

    public void Joints(HingeJoint hinge, Rigidbody other)
    {
        hinge.axis = new Vector3(0, 2, 0);
        hinge.connectedObject = other;
        string connected = Name(hinge.connectedObject);
        hinge.limitMin = -1;
        hinge.limitMax = 1;
        Debug.Log("hinge " + V(hinge.axis) + " " + connected + " " + hinge.limitMin + " " + hinge.limitMax);
    }

    public void Unlink(HingeJoint hinge)
    {
        hinge.connectedObject = null;
        Debug.Log("unlinked " + Name(hinge.connectedObject));
    }

    public void Relimit(HingeJoint hinge, bool rebuild)
    {
        hinge.limitMin = -0.5f;
        if (rebuild)
            hinge.Rebuild();
    }

    public void Agent(NavMeshAgent agent)
    {
        agent.speed = 0;
        agent.acceleration = 4;
        Debug.Log("agent " + agent.speed + " " + agent.acceleration);
    }

    public void BodySettings(Rigidbody body)
    {
        body.linearDamping = 2;
        body.SetFreezeRotation(true, false, true);
        Debug.Log("damping " + body.linearDamping);
    }

    public void AddTwice()
    {
        Rigidbody a = gameObject.AddComponent<Rigidbody>();
        Rigidbody b = gameObject.AddComponent<Rigidbody>();
        BoxCollider c = gameObject.AddComponent<BoxCollider>();
        BoxCollider d = gameObject.AddComponent<BoxCollider>();
        AudioListener listener = gameObject.AddComponent<AudioListener>();
        Debug.Log("rigidbody same " + (a == b) + " box same " + (c == d) + " " + (c != null) + " " + (d != null)
                  + " listener " + (listener != null) + " video " + (gameObject.AddComponent<VideoPlayer>() == null));
    }

    public void BodyPose(Rigidbody body)
    {
        Debug.Log("pose " + V(body.gameObject.transform.position) + " " + V(body.position));
        body.gameObject.transform.localPosition = new Vector3(7, 8, 9);
        Debug.Log("after local " + V(body.position) + " " + V(body.gameObject.transform.localPosition));
    }

    public void Push(Rigidbody body)
    {
        body.AddForce(new Vector3(100, 0, 0));
        body.AddTorque(new Vector3(0, 5, 0));
    }

    // Every call on a component whose native side is gone: zeros, nulls, no action.
    public void Missing(Rigidbody body, BoxCollider box, HingeJoint hinge, Vehicle vehicle, AudioSource source,
                        Text text, Animation animation, Spline spline, NavMeshAgent agent, ParticleSystem particles)
    {
        body.AddForce(new Vector3(1, 1, 1));
        body.linearDamping = 3;
        box.size = new Vector3(2, 2, 2);
        hinge.axis = new Vector3(1, 0, 0);
        hinge.connectedObject = body;
        vehicle.SetSteering(10, 0);
        source.Play();
        text.text = "x";
        animation.Play("a");
        spline.AddPoint(new Vector3(1, 1, 1));
        agent.speed = 2;
        Debug.Log("missing " + body.mass + " " + body.linearDamping + " " + V(body.position) + " " + V(box.size)
                  + " " + V(hinge.axis) + " " + (hinge.connectedObject == null) + " " + vehicle.numWheels + " "
                  + vehicle.GetSteering(0) + " " + source.isPlaying + " " + source.GetTotalLength() + " "
                  + (text.text == null) + " " + animation.isPlaying + " " + animation.numAnimationClips + " "
                  + spline.numPoints + " " + V(spline.GetPoint(0)) + " " + agent.speed + " " + particles.emittersCount
                  + " " + (particles.GetEmitter(0) == null));
    }

    // Audio and video.

    public void Distances(AudioSource source)
    {
        source.minDistance = 2.7f;
        Debug.Log("min " + source.minDistance.ToString("R"));
    }

    public void Lengths(AudioSource source)
    {
        Debug.Log("length " + source.GetTotalLength() + " position " + source.GetPlaybackPosition());
    }

    public void PauseUnderListener(AudioSource source, AudioListener listener)
    {
        listener.paused = true;
        source.Pause();
        bool paused = source.isPaused;
        source.Resume();
        Debug.Log("under listener " + paused + " " + source.isPaused + " " + listener.paused);
    }

    public void SelfPaused(AudioSource source, AudioListener listener)
    {
        source.Pause();
        listener.paused = true;
        listener.paused = false;
        Debug.Log("self paused " + source.isPaused + " " + source.isPlaying);
    }

    public void Video(VideoPlayer player)
    {
        player.Play();
        player.Play();
        player.Pause();
        player.Resume();
        Debug.Log("video " + player.isPlaying + " " + player.isPaused + " " + player.GetTotalLength() + " "
                  + (player.texture == null));
    }

    // UI.

    public void Texts(Text text, TextInput input)
    {
        text.text = "Grüße, 日本語";
        input.text = "Grüße, 日本語";
        text.fontSize = 500;
        text.textHorizontalAlignment = 2;
        input.textVerticalAlignment = 0;
        Debug.Log("text " + (text.text == "Grüße, 日本語") + " " + (input.text == "Grüße, 日本語") + " " + text.fontSize
                  + " " + text.textHorizontalAlignment + " " + input.textVerticalAlignment + " " + (text.font == null));
    }

    public void Anchor(UIElement element)
    {
        element.anchor = new Vector2(0.5f, 0.5f);
        ScreenRect r = element.rect;
        Debug.Log("anchor " + V(element.position) + " rect " + r + " canvas " + (element.canvas == null));
    }

    public void Looks(Button button, Image image, Texture texture)
    {
        button.normalStateTexture = texture;
        button.hoverStateColor = new Color(0.1f, 0.2f, 0.3f, 0.4f);
        Debug.Log("looks " + (button.normalStateTexture == texture) + " " + (image.texture == null) + " "
                  + button.hoverStateColor);
    }

    // Animation, splines, particles.

    public void Clips(Animation animation)
    {
        animation.Play("walk");
        AnimationClipInfo info = animation.GetAnimationClipInfo(0);
        AnimationClipInfo kept = new AnimationClipInfo();
        kept.name = "kept";
        kept.speed = 42;
        animation.GetAnimationClipInfo(-1, ref kept);
        animation.GetAnimationClipInfo(animation.numAnimationClips, ref kept);
        Debug.Log("clips " + animation.numAnimationClips + " playing " + animation.IsPlaying("walk") + " "
                  + animation.isPlaying + " short " + animation.IsPlaying("short"));
        Debug.Log("info " + info.name + " " + (info.clip != null) + " " + info.speed + " " + info.startFrame + " "
                  + info.endFrame + " " + info.loop + " kept " + kept.name + " " + kept.speed);
        animation.SetLoop("walk", true);
        animation.Play("short");
        Debug.Log("loops " + animation.GetLoop("walk") + " short playing " + animation.IsPlaying("short") + " "
                  + animation.isPlaying + " missing " + animation.GetLoop("none"));
    }

    public void FadeAndStop(Animation animation)
    {
        animation.Play("walk");
        animation.CrossFade("short", 0.5f);
        Debug.Log("faded " + animation.isPlaying + " " + animation.IsPlaying("walk"));
        animation.Stop();
        Debug.Log("stopped " + animation.isPlaying + " " + animation.IsPlaying("walk"));
    }

    public void Splines(Spline spline)
    {
        spline.AddPoint(new Vector3(0, 0, 0));
        spline.AddPoint(new Vector3(1, 0, 0));
        spline.AddPoint(new Vector3(2, 0, 0));
        spline.RemovePoint(2);
        spline.RemovePoint(7);
        Debug.Log("spline " + spline.numPoints + " " + V(spline.GetPoint(5)) + " " + V(spline.GetPoint(1)));
    }

    ParticleEmitter kept;

    public void Emitters(ParticleSystem system)
    {
        ParticleEmitter a = system.GetEmitter(0);
        ParticleEmitter b = system.GetEmitter(0);
        a.Play();
        kept = b;
        Debug.Log("emitters " + system.emittersCount + " same " + object.ReferenceEquals(a, b) + " " + a.GetIsPlaying()
                  + " " + b.GetIsPlaying() + " out " + (system.GetEmitter(1) == null) + " " + (system.GetEmitter(-1) == null));
    }

    public void KeptEmitter()
    {
        kept.Play();
        Debug.Log("kept " + kept.GetIsPlaying() + " " + kept.GetPlaybackTime());
        kept.Stop();
    }

    // Preferences.

    public void Prefs()
    {
        PlayerPrefs.DeleteAll();
        PlayerPrefs.TrySetString("s", "Grüße");
        PlayerPrefs.TrySetInt("n", 1);
        PlayerPrefs.TrySetFloat("n", 2.5f);
        Debug.Log("prefs " + PlayerPrefs.GetInt("s", 7) + " " + PlayerPrefs.GetString("s", "d") + " "
                  + PlayerPrefs.GetInt("n", 0) + " " + PlayerPrefs.GetFloat("n", 0) + " "
                  + PlayerPrefs.GetString("none", "fallback") + " " + PlayerPrefs.HasKey("none"));
    }

    public void ClearPrefs()
    {
        PlayerPrefs.DeleteAll();
        Debug.Log("cleared " + PlayerPrefs.HasKey("n") + " " + PlayerPrefs.HasKey("s"));
    }

    public void SavePrefs(int value)
    {
        PlayerPrefs.TrySetInt("best", value);
        PlayerPrefs.Save();
        Debug.Log("saved " + value);
    }
}

// Logs the physics events of its object.
public class ContactProbe : MonoBehaviour
{
    void OnCollisionEnter(Collision collision)
    {
        Debug.Log(gameObject.name + " collision " + (collision.other == null ? "null" : collision.other.gameObject.name));
    }

    void OnTriggerEnter(Rigidbody other)
    {
        Debug.Log(gameObject.name + " trigger " + (other == null ? "null" : other.gameObject.name));
    }
}

// Logs the ends of its object's clips.
public class ClipEndProbe : MonoBehaviour
{
    void Start()
    {
        GetComponent<Animation>().onEnded += (animation, clip) => Debug.Log("ended " + clip);
    }
}

// Media asset fields kept through scenes.
public class MediaFields : MonoBehaviour
{
    public AudioClip sound;
    public VideoClip movie;
    public Font font;
}

// The ray loop of the raycast benchmark: the same vertical rays as its C++ loop.
public static class RaycastBench
{
    public static int Cast(int count)
    {
        int found = 0;
        RaycastHit hit;
        for (int i = 0; i < count; ++i)
        {
            float x = (i % 10) * 2.0f, z = ((i / 10) % 10) * 2.0f;
            if (Physics.Raycast(new Vector3(x, 100, z), new Vector3(x, -100, z), out hit) && hit.rigidbody != null)
                ++found;
        }
        return found;
    }
}
