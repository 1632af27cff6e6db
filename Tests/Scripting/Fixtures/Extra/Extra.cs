// A project assembly beside the game assembly.
public class ExtraHelper
{
    public static int Answer() { return 42; }
}
