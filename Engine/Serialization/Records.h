#pragma once

// Every record of the engine's data files.
#include "Serialization/BinarySerializer.h"
#include "Serialization/SGameObject.h"
#include "Serialization/SProject.h"
#include "Serialization/STerrainData.h"
