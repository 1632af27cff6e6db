/*
 * Hands out the shared source of terrain heights: the installed service, or a default made on
 * first use that reports none.
 */
#include "Physics/TerrainHeights.h"

namespace GX
{
    namespace
    {
        TerrainHeightService* installed = nullptr;
    }

    TerrainHeightService& TerrainHeightService::get()
    {
        static TerrainHeightService* fallback = new TerrainHeightService();
        return installed ? *installed : *fallback;
    }

    void TerrainHeightService::set(TerrainHeightService* service) { installed = service; }
}
