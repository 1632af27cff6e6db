#include "Renderer/Renderable.h"

#include "Renderer/Renderer.h"

namespace GX
{
    Renderable::Renderable()
    {
        Renderer::addRenderable(this);
    }

    Renderable::~Renderable()
    {
        Renderer::removeRenderable(this);
    }
}
