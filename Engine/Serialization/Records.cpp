// Compiles every record header once so each stays self-contained.
#include "Serialization/Records.h"
