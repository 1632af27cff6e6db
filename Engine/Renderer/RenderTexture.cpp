/*
 * Builds an off-screen colour target, with depth unless colour-only, and lets cameras draw into
 * it. reset leads to createTargets, which drops the old handles, allocates the textures, joins
 * them in a frame buffer and copies each handle into its Texture wrapper. A camera does not draw
 * through this object directly: setTarget hands it cameraView, which updateCameraView later
 * changes in place, so a reset reaches attached cameras without visiting them. A borrowed instance
 * carries another target's handles and neither recreates nor destroys them.
 */
#include "Renderer/RenderTexture.h"

#include <algorithm>

#include "Assets/Texture.h"
#include "Core/Debug.h"
#include "Renderer/Camera.h"
#include "Renderer/Renderer.h"

namespace GX
{
    namespace
    {
        bool canRenderTo(gfx::TextureFormat::Enum format, const gfx::Caps& caps)
        {
            // The format starts as a plain integer cast to the enum, so its range is checked
            // before it indexes the caps table.
            if (format < 0 || format >= gfx::TextureFormat::Count)
                return false;
            return (caps.formats[format] & GFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER) != 0;
        }

        void setWrapper(Texture* wrapper, gfx::TextureHandle handle, std::int32_t width, std::int32_t height,
                        std::int32_t format)
        {
            if (!wrapper)
                return;
            wrapper->handle = handle;
            wrapper->width = width;
            wrapper->height = height;
            wrapper->sourceWidth = width;
            wrapper->sourceHeight = height;
            wrapper->format = format;
        }
    }

    RenderTexture::RenderTexture(std::int32_t width, std::int32_t height, bool colorOnly, std::int32_t colorFormat)
        : colorOnly(colorOnly ? 1 : 0), colorFormat(colorFormat)
    {
        initManagedObject("RenderTexture");
        // The wrappers must exist before reset runs: setWrapper skips a null one, and the new
        // handles would not reach it.
        colorTexture = new Texture();
        if (!colorOnly)
            depthTexture = new Texture();
        reset(width, height);
    }

    RenderTexture::RenderTexture(const CameraRenderTarget& target)
        : colorOnly(target.hasDepth ? 0 : 1), colorFormat(target.format), borrowed(true)
    {
        initManagedObject("RenderTexture");
        frameBuffer = target.frameBuffer;
        colorHandle = target.color;
        depthHandle = target.depth;
        width = target.width;
        height = target.height;
        colorTexture = new Texture();
        setWrapper(colorTexture, colorHandle, width, height, colorFormat);
        if (target.hasDepth)
        {
            depthTexture = new Texture();
            setWrapper(depthTexture, depthHandle, width, height, gfx::TextureFormat::D24S8);
        }
    }

    RenderTexture::~RenderTexture()
    {
        // Cameras drawing here go back to the screen.
        for (RenderCamera* renderCamera : Renderer::cameras)
        {
            auto* camera = renderCamera ? renderCamera->asCamera() : nullptr;
            if (camera && camera->scriptTarget == this)
                setTarget(camera, nullptr);
        }
        // The loop above has taken this view away from the listed cameras, so none of them is left
        // pointing at it. release then blanks the wrappers' handles before the wrappers themselves
        // are deleted.
        delete cameraView;
        cameraView = nullptr;
        release();
        delete colorTexture;
        delete depthTexture;
        colorTexture = nullptr;
        depthTexture = nullptr;
        releaseManagedObject();
    }

    RenderTexture* RenderTexture::targetOf(const Camera* camera) { return camera ? camera->scriptTarget : nullptr; }

    void RenderTexture::setTarget(Camera* camera, RenderTexture* target)
    {
        if (!camera)
            return;
        // scriptTarget records which render texture is in use, for targetOf and for the
        // destructor's search; renderTarget is the view the camera draws through. The two are set
        // and cleared together here.
        camera->scriptTarget = target;
        if (!target)
        {
            camera->renderTarget = nullptr;
            return;
        }
        if (!target->cameraView)
            target->updateCameraView();
        camera->renderTarget = target->cameraView;
    }

    void RenderTexture::updateCameraView()
    {
        const auto format = gfx::TextureFormat::Enum(colorFormat);
        const auto w = std::uint16_t(width), h = std::uint16_t(height);
        // Cameras keep their pointer: an existing view changes in place.
        if (cameraView)
            cameraView->rebind(frameBuffer, colorHandle, depthHandle, w, h, format);
        else
            cameraView = CameraRenderTarget::borrow(frameBuffer, colorHandle, depthHandle, w, h, format);
    }

    void RenderTexture::reset(std::int32_t newWidth, std::int32_t newHeight)
    {
        if (borrowed)
            return;
        createTargets(newWidth, newHeight);
        // This also runs after a failed creation, so the view then holds invalid handles instead
        // of destroyed ones. With no view yet there is nothing to update; setTarget makes one when
        // a camera is first attached.
        if (cameraView)
            updateCameraView();
    }

    void RenderTexture::createTargets(std::int32_t newWidth, std::int32_t newHeight)
    {
        // The old targets go first, so a failure further down leaves no target rather than the
        // previous one. The size is stored before the checks: reset(4, 300) records 8 x 300 even
        // if creation then fails.
        release();
        width = std::max(newWidth, minimumSize);
        height = std::max(newHeight, minimumSize);

        const gfx::Caps* caps = gfx::getCaps();
        const auto format = gfx::TextureFormat::Enum(colorFormat);
        // Both sides must fit the 16-bit casts below, where 65536 would wrap to 0. The depth
        // format is tested only when a depth texture is wanted.
        const bool supported = caps && width <= 65535 && height <= 65535 &&
                               std::uint32_t(width) <= caps->limits.maxTextureSize &&
                               std::uint32_t(height) <= caps->limits.maxTextureSize && canRenderTo(format, *caps) &&
                               (colorOnly || canRenderTo(gfx::TextureFormat::D24S8, *caps));
        if (!supported)
        {
            Debug::log("RenderTexture: unsupported target dimensions or attachment format", Debug::Error, true);
            return;
        }

        const auto w = std::uint16_t(width), h = std::uint16_t(height);
        colorHandle = gfx::createTexture2D(w, h, false, 1, format, colorFlags);
        if (!gfx::isValid(colorHandle))
        {
            Debug::log("RenderTexture: color allocation failed", Debug::Error, true);
            return;
        }
        setWrapper(colorTexture, colorHandle, width, height, colorFormat);

        // Colour goes in slot 0 and depth in slot 1, with the count passed as 1 or 2 to match. The
        // final true in createFrameBuffer makes the frame buffer own the attached textures, which
        // release relies on.
        gfx::Attachment attachments[2];
        attachments[0].init(colorHandle, gfx::Access::Write, 0, 1, 0, GFX_RESOLVE_NONE);
        if (colorOnly)
        {
            frameBuffer = gfx::createFrameBuffer(1, attachments, true);
        }
        else
        {
            depthHandle = gfx::createTexture2D(w, h, false, 1, gfx::TextureFormat::D24S8, depthFlags);
            if (!gfx::isValid(depthHandle))
            {
                Debug::log("RenderTexture: depth allocation failed", Debug::Error, true);
                // No frame buffer exists yet, so release takes its loose-texture branch, frees the
                // colour texture made above and clears its wrapper.
                release();
                return;
            }
            attachments[1].init(depthHandle, gfx::Access::Write, 0, 1, 0, GFX_RESOLVE_NONE);
            frameBuffer = gfx::createFrameBuffer(2, attachments, true);
            setWrapper(depthTexture, depthHandle, width, height, gfx::TextureFormat::D24S8);
        }
        if (!gfx::isValid(frameBuffer))
        {
            Debug::log("RenderTexture: framebuffer creation failed", Debug::Error, true);
            release();
        }
    }

    void RenderTexture::release()
    {
        // A borrowed view only forgets the owner's handles.
        if (!borrowed && !gfx::isValid(frameBuffer))
        {
            if (gfx::isValid(colorHandle))
                gfx::destroy(colorHandle);
            if (gfx::isValid(depthHandle))
                gfx::destroy(depthHandle);
        }
        else if (!borrowed)
        {
            // The frame buffer owns its attachments, so this one call frees the textures too;
            // destroying them separately would free them twice.
            gfx::destroy(frameBuffer);
        }
        // Clearing the handles makes a repeated release harmless, as it finds nothing valid to
        // destroy. The wrappers lose their handle but keep their last size and format.
        frameBuffer = gfx::FrameBufferHandle{};
        colorHandle = gfx::TextureHandle{};
        depthHandle = gfx::TextureHandle{};
        if (colorTexture)
            colorTexture->handle = gfx::TextureHandle{};
        if (depthTexture)
            depthTexture->handle = gfx::TextureHandle{};
    }
}
