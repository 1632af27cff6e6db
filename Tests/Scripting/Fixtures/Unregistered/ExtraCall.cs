using System.Runtime.CompilerServices;

namespace NorvaEngine
{
    // A call declared by the assembly but missing from the registered table.
    public static partial class Debug
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_unregistered(int value);
    }
}
