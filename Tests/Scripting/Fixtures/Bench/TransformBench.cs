using System.Runtime.CompilerServices;
using NorvaEngine;

// Loops run from the transform benchmark: the API's position property against
// internal calls of the same shape that do nothing.
public static class TransformBench
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void NothingGet(Transform target, out Vector3 value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void NothingSet(Transform target, ref Vector3 value);

    public static void Position(Transform target, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Vector3 p = target.position;
            p.x += 1;
            target.position = p;
        }
    }

    public static void Nothing(Transform target, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Vector3 p;
            NothingGet(target, out p);
            p.x += 1;
            NothingSet(target, ref p);
        }
    }
}
