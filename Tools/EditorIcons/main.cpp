// Makes the Editor's images: theme icons recoloured for the dark interface,
// plain drawn shapes where no theme icon fits, and the drawn program icon and logo.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    // Pixels in memory, passed between the reading, drawing and writing functions.
    struct Image
    {
        int width = 0;
        int height = 0;
        // Four bytes a pixel in the order red, green, blue, alpha, row after row from the top
        // without padding; the size is width * height * 4.
        std::vector<std::uint8_t> rgba;
    };

    bool readPng(const std::string& path, Image& image)
    {
        png_image png{};
        // libpng's simplified interface refuses a png_image whose version is not set, and expects
        // the other fields zeroed.
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&png, path.c_str()))
            return false;
        // Set after the header is read and before the pixels are: libpng then converts grey,
        // palette or 16-bit files to 8-bit RGBA, and the rest of the program knows one layout
        // only.
        png.format = PNG_FORMAT_RGBA;
        image.width = int(png.width);
        image.height = int(png.height);
        // The macro works from the width, height and format in png, so it has to follow them: a 16
        // x 16 icon takes 1024 bytes.
        image.rgba.resize(PNG_IMAGE_SIZE(png));
        // A row stride of 0 means tightly packed rows from the top. No background colour is needed
        // because the alpha channel is kept.
        const bool ok = png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) != 0;
        // Releases what libpng may still hold, also after a failed read.
        png_image_free(&png);
        // On failure the image may already be resized, so its contents count only when this is
        // true.
        return ok;
    }

    bool writePng(const std::string& path, const Image& image)
    {
        // The table's outputs lie in subfolders such as Assets and Menu, which libpng would not
        // create.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = png_uint_32(image.width);
        png.height = png_uint_32(image.height);
        png.format = PNG_FORMAT_RGBA;
        // The first 0 says that the data needs no conversion to 8 bits, the second that the rows
        // are tightly packed, as Image keeps them.
        return png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr) != 0;
    }

    // Symbolic theme icons are dark glyphs: the colour becomes `rgb`, the coverage stays.
    void recolour(Image& image, std::uint32_t rgb)
    {
        // Written as i + 3 < size because size - 3 would wrap around for an empty image; a
        // trailing incomplete pixel is left alone.
        for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        {
            // The cast keeps the lowest 8 bits of each shift. For 0xEBB141 this gives 0xEB, 0xB1
            // and 0x41, that is 235, 177 and 65. The fourth byte is not touched, since the glyph's
            // form lies in the alpha.
            image.rgba[i] = std::uint8_t(rgb >> 16);
            image.rgba[i + 1] = std::uint8_t(rgb >> 8);
            image.rgba[i + 2] = std::uint8_t(rgb);
        }
    }

    // The program's mark: a rounded blue square with a light "N" of three bars.
    Image drawMark(int size)
    {
        // Each measure below is a fraction of the size, so the mark looks the same at other sizes.
        // The worked numbers here are for 256.
        Image image;
        image.width = image.height = size;
        image.rgba.assign(std::size_t(size) * std::size_t(size) * 4, 0);
        const float s = float(size);
        const float radius = s * 0.18f;
        // Clamps the point to an inner square and compares its distance from there with the
        // radius, which rounds the corners. The inner square runs from 56.32 to 199.68 and the
        // radius is 46.08: (12, 128) is 44.32 away and inside, while (12, 12) is about 62.7 away
        // and outside.
        auto inRoundedSquare = [&](float x, float y) {
            const float m = s * 0.04f;
            const float cx = std::fmax(m + radius, std::fmin(x, s - m - radius));
            const float cy = std::fmax(m + radius, std::fmin(y, s - m - radius));
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
        };
        // The uprights cover x from 71.68 to 97.28 and from 158.72 to 184.32, between y = 61.44
        // and y = 194.56.
        auto inN = [&](float x, float y) {
            const float left = s * 0.28f, right = s * 0.72f, top = s * 0.24f, bottom = s * 0.76f, bar = s * 0.1f;
            if (y < top || y > bottom)
                return false;
            if (x >= left && x <= left + bar)
                return true;
            if (x >= right - bar && x <= right)
                return true;
            // The diagonal from the top left to the bottom right.
            const float t = (y - top) / (bottom - top);
            // The centre of the diagonal moves from the middle of the left upright (84.48) to the
            // middle of the right one (171.52).
            const float cx = left + bar * 0.5f + t * (right - left - bar);
            // The width is measured along x, not across the slanted bar. 1.2 bars along x are
            // 30.72, which at this slope is about 25.7 across, nearly the 25.6 of the uprights.
            return std::fabs(x - cx) <= bar * 0.6f;
        };
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // 4 x 4 samples per pixel for smooth edges.
                int square = 0, mark = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                    {
                        // Samples lie in the middle of the quarters: pixel 3 is tested at 3.125,
                        // 3.375, 3.625 and 3.875.
                        const float px = float(x) + (float(sx) + 0.5f) / 4.0f;
                        const float py = float(y) + (float(sy) + 0.5f) / 4.0f;
                        if (inRoundedSquare(px, py))
                        {
                            // The letter is tested only within the square, so mark can never
                            // exceed square and the share m below stays between 0 and 1.
                            ++square;
                            if (inN(px, py))
                                ++mark;
                        }
                    }
                // The factors are widened before they are multiplied, so the offset is not
                // computed in int.
                std::uint8_t* p = &image.rgba[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
                // Darkens the blue towards the bottom: 1 in the first row, 0.825 halfway down and
                // just above 0.65 in the last. The letter's colour is not shaded.
                const float shade = 1.0f - 0.35f * float(y) / s;
                // The share is taken of the covered samples, not of all 16: at the rim the colour
                // stays full and only the alpha falls. A pixel without coverage would otherwise
                // divide by zero.
                const float m = square ? float(mark) / float(square) : 0.0f;
                // Mixes the shaded blue with the light letter by m: with m = 0.5 in the top row,
                // red is 19 + 117.5, stored as 136.
                p[0] = std::uint8_t((38.0f * shade) * (1.0f - m) + 235.0f * m);
                p[1] = std::uint8_t((110.0f * shade) * (1.0f - m) + 240.0f * m);
                p[2] = std::uint8_t((200.0f * shade) * (1.0f - m) + 248.0f * m);
                // Integer steps from 0 to 255: all 16 samples give 255, 8 give 127.
                p[3] = std::uint8_t(square * 255 / 16);
            }
        return image;
    }

    // Draws one of the plain shapes ("@" names of the table) at 16 x 16, in `rgb`.
    bool drawShape(const std::string& shape, std::uint32_t rgb, Image& image)
    {
        // The size is fixed, and the distances in the tests below are in pixels of this 16 x 16
        // grid.
        image.width = image.height = 16;
        image.rgba.assign(16 * 16 * 4, 0);
        // Tells whether one sample point lies in the shape. cx and cy count from the middle of the
        // image, x and y from its top left corner, and y grows downwards, so a smaller y is higher
        // up.
        auto inside = [&](float x, float y) {
            const float cx = x - 8.0f, cy = y - 8.0f;
            const float r = std::sqrt(cx * cx + cy * cy);
            if (shape == "circle")
                return r <= 6.5f;
            // The outlines are a full shape with a smaller one taken out: here a band 1.5 pixels
            // wide.
            if (shape == "circle-outline")
                return r <= 6.5f && r >= 5.0f;
            if (shape == "ring")
                return r <= 6.5f && r >= 3.5f;
            if (shape == "square")
                return std::fabs(cx) <= 5.5f && std::fabs(cy) <= 5.5f;
            // Inside the outer square and beyond the inner one on at least one axis, which leaves
            // a frame 1.5 pixels wide.
            if (shape == "box-outline")
                return std::fabs(cx) <= 6.0f && std::fabs(cy) <= 6.0f && (std::fabs(cx) >= 4.5f || std::fabs(cy) >= 4.5f);
            if (shape == "plane")
                return std::fabs(cx) <= 7.0f && std::fabs(cy) <= 2.0f;
            // The tip is at y = 2 and the half width grows by 0.55 a row, to 6.6 at y = 14.
            if (shape == "triangle")
                return y >= 2.0f && y <= 14.0f && std::fabs(cx) <= (y - 2.0f) * 0.55f;
            if (shape == "cross")
                return (std::fabs(cx) <= 1.0f && std::fabs(cy) <= 7.0f) || (std::fabs(cy) <= 1.0f && std::fabs(cx) <= 7.0f);
            // cx + 4 is x - 4 and cy - 4 is y - 12, so the shafts lie along x = 4 and y = 12. The
            // last two terms are the heads: each starts in a point at y = 1 or x = 15 and widens
            // to 2.8 on either side over four pixels.
            if (shape == "axes")  // an upward and a rightward arrow from one corner
                return (std::fabs(cx + 4.0f) <= 1.0f && y >= 4.0f && y <= 13.0f) ||
                       (std::fabs(cy - 4.0f) <= 1.0f && x >= 3.0f && x <= 12.0f) ||
                       (y >= 1.0f && y <= 5.0f && std::fabs(cx + 4.0f) <= (y - 1.0f) * 0.7f) ||
                       (x >= 11.0f && x <= 15.0f && std::fabs(cy - 4.0f) <= (15.0f - x) * 0.7f);
            // The floor turns x into a step number from 1 to 3, each step four pixels wide and
            // high: x = 7 gives floor(2.25) = 2, so the column is filled from y = 6 down to 14.
            if (shape == "stairs")  // three steps rising to the right
                return x >= 2.0f && x <= 14.0f && y <= 14.0f && y >= 14.0f - 4.0f * std::floor((x - 2.0f) / 4.0f + 1.0f);
            if (shape == "lines-top" || shape == "lines-middle" || shape == "lines-bottom")
            {
                // A frame with two text lines at its top, middle or bottom (the second line shorter).
                const bool frame = x >= 1.0f && x < 15.0f && y >= 1.0f && y < 15.0f &&
                                   (x < 2.0f || x >= 14.0f || y < 2.0f || y >= 14.0f);
                // The top of the first line. Each line is two pixels high with a gap of two, so
                // the pair takes six rows: 3 to 9, 5 to 11 or 7 to 13 within the frame.
                const float first = shape == "lines-top" ? 3.0f : shape == "lines-middle" ? 5.0f : 7.0f;
                const bool line = x >= 4.0f && y >= first && y < first + 6.0f &&
                                  ((y < first + 2.0f && x < 12.0f) || (y >= first + 4.0f && x < 9.0f));
                return frame || line;
            }
            // The bell curve lifts the upper edge to y = 4 in the middle; towards the sides it
            // sinks to almost 13, which leaves a base about one pixel thick.
            if (shape == "hill")  // a smooth bump on a base line
                return y <= 14.0f && y >= 13.0f - 9.0f * std::exp(-cx * cx / 12.0f);
            // The half width grows from 3 at the top (y = 6) to 7.8 at the base (y = 14).
            if (shape == "plateau")  // a flat top with sloped sides
                return y <= 14.0f && y >= 6.0f && std::fabs(cx) <= 3.0f + (y - 6.0f) * 0.6f;
            if (shape == "tree")  // a crown on a trunk
                return (y >= 1.0f && y <= 11.0f && std::fabs(cx) <= (y - 1.0f) * 0.55f) ||
                       (std::fabs(cx) <= 1.0f && y > 11.0f && y <= 15.0f);
            // Two ellipses with half axes 4 and 3, and 3 and 2. Their centres at y = 11 and y = 12
            // let both end at y = 14, on the same ground.
            if (shape == "rocks")  // two stones on the ground
                return ((x - 5.5f) * (x - 5.5f) / 16.0f + (y - 11.0f) * (y - 11.0f) / 9.0f <= 1.0f) ||
                       ((x - 11.0f) * (x - 11.0f) / 9.0f + (y - 12.0f) * (y - 12.0f) / 4.0f <= 1.0f);
            // The outer blades lean towards the middle by 0.15 a row: the left one goes from x = 4
            // at the ground to 5.2 at its tip, the right one from 12 to 10.65.
            if (shape == "grass")  // three blades
                return y <= 14.0f && ((std::fabs(x - 4.0f - (14.0f - y) * 0.15f) <= 0.8f && y >= 6.0f) ||
                                      (std::fabs(cx) <= 0.8f && y >= 2.0f) ||
                                      (std::fabs(x - 12.0f + (14.0f - y) * 0.15f) <= 0.8f && y >= 5.0f));
            const float along = std::fmax(0.0f, std::fabs(cy) - 3.5f);
            const float d = std::sqrt(cx * cx + along * along);
            if (shape == "capsule")
                return d <= 3.5f;
            if (shape == "capsule-outline")
                return d <= 3.5f && d >= 2.0f;
            // An unknown name matches no test, so no sample is covered and drawShape returns
            // false; a misspelt shape in the table is reported that way.
            return false;
        };
        bool any = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                // inside gives a bool, which adds 1 for a hit, so this ends between 0 and 16.
                int covered = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        covered += inside(float(x) + (float(sx) + 0.5f) / 4.0f, float(y) + (float(sy) + 0.5f) / 4.0f);
                std::uint8_t* p = &image.rgba[std::size_t(y * 16 + x) * 4];
                // The colour goes into uncovered pixels as well, so that only the alpha varies
                // across the image.
                p[0] = std::uint8_t(rgb >> 16);
                p[1] = std::uint8_t(rgb >> 8);
                p[2] = std::uint8_t(rgb);
                // Coverage as alpha, rounded down: 5 of 16 samples give 79.
                p[3] = std::uint8_t(covered * 255 / 16);
                any = any || covered > 0;
            }
        return any;
    }

    // The theme's 16-pixel symbolic icon of that name, in whichever context folder holds it.
    bool readThemeIcon(const std::string& sizeFolder, const std::string& name, Image& image)
    {
        // With an error code, a folder that cannot be opened yields no entries instead of an
        // exception, and the icon is simply not found.
        std::error_code error;
        // The entries come in no fixed order and the first one with a readable file of that name
        // wins. Folders without it just fail in readPng and are passed over.
        for (const auto& context : std::filesystem::directory_iterator(sizeFolder, error))
            if (readPng((context.path() / (name + "-symbolic.symbolic.png")).string(), image))
                return true;
        return false;
    }

    // One row of the table: what to write, what to make it from and in which colour.
    struct EditorIcon
    {
        const char* output;  // under Icons/
        const char* source;  // a theme icon name, or "@" and a drawn shape
        // As 0xRRGGBB; the alpha comes from the theme icon or from the shape's coverage.
        std::uint32_t colour;
    };

    // Every icon the Editor's windows name.
    const EditorIcon editorIcons[] = {
        {"Assets/animation_clip.png", "view-continuous", 0xE4EBF4},
        {"Assets/audio_clip.png", "audio-x-generic", 0xE4EBF4},
        {"Assets/cs.png", "text-x-generic", 0xE4EBF4},
        {"Assets/cubemap.png", "@square", 0x9CC7F0},
        {"Assets/file.png", "text-x-generic", 0xA8B0BC},
        {"Assets/folder.png", "folder", 0xEBB141},
        {"Assets/font.png", "font-x-generic", 0xE4EBF4},
        {"Assets/material.png", "@circle", 0xE4EBF4},
        {"Assets/mesh.png", "@box-outline", 0xE4EBF4},
        {"Assets/prefab.png", "@box-outline", 0x6CA6E8},
        {"Assets/scene.png", "video-display", 0xE4EBF4},
        {"Assets/shader.png", "@ring", 0xE4EBF4},
        {"Assets/text.png", "text-x-generic", 0xE4EBF4},
        {"Assets/texture.png", "image-x-generic", 0xE4EBF4},
        {"Assets/video_clip.png", "video-x-generic", 0xE4EBF4},
        {"CSG/brush_cone.png", "@triangle", 0xE4EBF4},
        {"CSG/brush_cube.png", "@square", 0xE4EBF4},
        {"CSG/brush_cylinder.png", "@capsule", 0xE4EBF4},
        {"CSG/brush_sphere.png", "@circle", 0xE4EBF4},
        {"CSG/csg.png", "@box-outline", 0xE4EBF4},
        {"CSG/csg_model.png", "@square", 0xE4EBF4},
        {"CSG/stair.png", "@stairs", 0xE4EBF4},
        {"Hierarchy/button.png", "@capsule", 0xE4EBF4},
        {"Hierarchy/camera.png", "camera-photo", 0xE4EBF4},
        {"Hierarchy/canvas.png", "view-fullscreen", 0xE4EBF4},
        {"Hierarchy/close.png", "window-close", 0xE4EBF4},
        {"Hierarchy/decal_renderer.png", "insert-image", 0xE4EBF4},
        {"Hierarchy/empty.png", "@box-outline", 0xE4EBF4},
        {"Hierarchy/image.png", "image-x-generic", 0xE4EBF4},
        {"Hierarchy/light.png", "display-brightness", 0xE4EBF4},
        {"Hierarchy/mask.png", "selection-mode", 0xE4EBF4},
        {"Hierarchy/mesh_renderer.png", "@square", 0xE4EBF4},
        {"Hierarchy/text.png", "insert-text", 0xE4EBF4},
        {"Hierarchy/text_input.png", "input-keyboard", 0xE4EBF4},
        {"Inspector/animation.png", "view-continuous", 0xE4EBF4},
        {"Inspector/audio_listener.png", "audio-volume-high", 0xE4EBF4},
        {"Inspector/audio_source.png", "audio-speakers", 0xE4EBF4},
        {"Inspector/box_collider.png", "@box-outline", 0xE4EBF4},
        {"Inspector/capsule_collider.png", "@capsule-outline", 0xE4EBF4},
        {"Gizmo/camera.png", "camera-photo", 0xFFFFFF},
        {"Gizmo/dir_light.png", "display-brightness", 0xFFFFFF},
        {"Gizmo/particle_system.png", "@circle", 0xFFFFFF},
        {"Gizmo/point_light.png", "@circle", 0xFFFFFF},
        {"Gizmo/spot_light.png", "@triangle", 0xFFFFFF},
        {"Inspector/clouds.png", "weather-overcast", 0xE4EBF4},
        {"Inspector/cs.png", "text-x-generic", 0xE4EBF4},
        {"Inspector/fixed_joint.png", "view-pin", 0xE4EBF4},
        {"Inspector/free_joint.png", "emblem-shared", 0xE4EBF4},
        {"Inspector/hinge_joint.png", "object-rotate-right", 0xE4EBF4},
        {"Inspector/materials.png", "applications-graphics", 0xE4EBF4},
        {"Inspector/mesh_collider.png", "view-grid", 0xE4EBF4},
        {"Inspector/navmesh_agent.png", "mark-location", 0xE4EBF4},
        {"Inspector/navmesh_obstacle.png", "@square", 0xE4EBF4},
        {"Inspector/particle_system.png", "display-brightness", 0xE4EBF4},
        {"Inspector/rigidbody.png", "@circle", 0xE4EBF4},
        {"Inspector/scripts.png", "text-x-generic", 0xE4EBF4},
        {"Inspector/skin.png", "avatar-default", 0xE4EBF4},
        {"Inspector/sphere_collider.png", "@circle-outline", 0xE4EBF4},
        {"Inspector/spline.png", "network-wired", 0xE4EBF4},
        {"Inspector/terrain.png", "@triangle", 0xE4EBF4},
        {"Inspector/text_align_bottom.png", "@lines-bottom", 0xE4EBF4},
        {"Inspector/text_align_center.png", "format-justify-center", 0xE4EBF4},
        {"Inspector/text_align_left.png", "format-justify-left", 0xE4EBF4},
        {"Inspector/text_align_middle.png", "@lines-middle", 0xE4EBF4},
        {"Inspector/text_align_right.png", "format-justify-right", 0xE4EBF4},
        {"Inspector/text_align_top.png", "@lines-top", 0xE4EBF4},
        {"Inspector/terrain_collider.png", "@triangle", 0xE4EBF4},
        {"Terrain/terrain_raise.png", "go-up", 0xE4EBF4},
        {"Terrain/terrain_lower.png", "go-down", 0xE4EBF4},
        {"Terrain/terrain_smooth.png", "@hill", 0xE4EBF4},
        {"Terrain/terrain_flatten.png", "@plateau", 0xE4EBF4},
        {"Terrain/terrain_paint.png", "applications-graphics", 0xE4EBF4},
        {"Terrain/terrain_trees.png", "@tree", 0x8FD19E},
        {"Terrain/terrain_detail_meshes.png", "@rocks", 0xC8B89A},
        {"Terrain/terrain_grass.png", "@grass", 0x8FD19E},
        {"Terrain/terrain_settings.png", "emblem-system", 0xE4EBF4},
        {"Inspector/transform.png", "@axes", 0xE4EBF4},
        {"Inspector/vehicle.png", "@capsule", 0xE4EBF4},
        {"Inspector/video_player.png", "video-x-generic", 0xE4EBF4},
        {"Inspector/water.png", "@ring", 0xE4EBF4},
        {"Menu/about.png", "help-about", 0xE4EBF4},
        {"Menu/align_with_view.png", "zoom-fit-best", 0xE4EBF4},
        {"Menu/build_project.png", "applications-engineering", 0xE4EBF4},
        {"Menu/capsule.png", "@capsule", 0xE4EBF4},
        {"Menu/cone.png", "@triangle", 0xE4EBF4},
        {"Menu/console.png", "utilities-terminal", 0xE4EBF4},
        {"Menu/copy_render_image.png", "edit-copy", 0xE4EBF4},
        {"Menu/cube.png", "@square", 0xE4EBF4},
        {"Menu/cylinder.png", "@capsule", 0xE4EBF4},
        {"Menu/crop_anim.png", "edit-cut", 0xE4EBF4},
        {"Menu/delete_object.png", "edit-delete", 0xE4EBF4},
        {"Menu/dir_light.png", "display-brightness", 0xE4EBF4},
        {"Menu/duplicate_object.png", "edit-copy", 0xE4EBF4},
        {"Menu/exit.png", "application-exit", 0xE4EBF4},
        {"Menu/explorer.png", "system-file-manager", 0xE4EBF4},
        {"Menu/export.png", "send-to", 0xE4EBF4},
        {"Menu/extract_anim.png", "view-continuous", 0xE4EBF4},
        {"Menu/extract_audio.png", "audio-x-generic", 0xE4EBF4},
        {"Menu/hierarchy.png", "view-list", 0xE4EBF4},
        {"Menu/import.png", "folder-download", 0xE4EBF4},
        {"Menu/inspector.png", "document-properties", 0xE4EBF4},
        {"Menu/plane.png", "@plane", 0xE4EBF4},
        {"Menu/point_light.png", "@circle", 0xE4EBF4},
        {"Menu/project_settings.png", "preferences-system", 0xE4EBF4},
        {"Menu/pyramid.png", "@triangle", 0xE4EBF4},
        {"Menu/reload.png", "view-refresh", 0xE4EBF4},
        {"Menu/rename.png", "document-edit", 0xE4EBF4},
        {"Menu/ragdoll.png", "@circle", 0xE4EBF4},
        {"Menu/scene.png", "video-display", 0xE4EBF4},
        {"Menu/sphere.png", "@circle", 0xE4EBF4},
        {"Menu/spot_light.png", "@triangle", 0xE4EBF4},
        {"Menu/teapot.png", "@circle", 0xE4EBF4},
        {"Menu/torus.png", "@ring", 0xE4EBF4},
        {"Menu/ui_editor.png", "view-dual", 0xE4EBF4},
        {"Other/clear.png", "edit-clear-all", 0xE4EBF4},
        {"Other/clipboard.png", "edit-paste", 0xE4EBF4},
        {"Other/error.png", "dialog-error", 0xE8574D},
        {"Other/info.png", "dialog-information", 0x6FA8E8},
        {"Other/package.png", "package-x-generic", 0xE4EBF4},
        {"Other/pause.png", "media-playback-pause", 0xE4EBF4},
        {"Other/play.png", "media-playback-start", 0xE4EBF4},
        {"Other/stop.png", "media-playback-stop", 0xE4EBF4},
        {"Other/warning.png", "dialog-warning", 0xEBB141},
        {"Toolbar/add.png", "list-add", 0xE4EBF4},
        {"Toolbar/arrow_down.png", "go-down", 0xE4EBF4},
        {"Toolbar/camera.png", "camera-photo", 0xE4EBF4},
        {"Toolbar/center.png", "find-location", 0xE4EBF4},
        {"Toolbar/compile.png", "system-run", 0xE4EBF4},
        {"Toolbar/grid.png", "view-grid", 0xE4EBF4},
        {"Toolbar/local.png", "@box-outline", 0xE4EBF4},
        {"Toolbar/magnet.png", "@capsule-outline", 0xE4EBF4},
        {"Toolbar/move.png", "@cross", 0xE4EBF4},
        {"Toolbar/navmesh.png", "view-grid", 0xE4EBF4},
        {"Toolbar/new.png", "document-new", 0xE4EBF4},
        {"Toolbar/open.png", "document-open", 0xE4EBF4},
        {"Toolbar/pivot.png", "mark-location", 0xE4EBF4},
        {"Toolbar/play.png", "media-playback-start", 0xE4EBF4},
        {"Toolbar/redo.png", "edit-redo", 0xE4EBF4},
        {"Toolbar/rotate.png", "object-rotate-right", 0xE4EBF4},
        {"Toolbar/save.png", "document-save", 0xE4EBF4},
        {"Toolbar/scale.png", "zoom-original", 0xE4EBF4},
        {"Toolbar/select.png", "edit-select", 0xE4EBF4},
        {"Toolbar/shadows.png", "weather-few-clouds", 0xE4EBF4},
        {"Toolbar/stop.png", "media-playback-stop", 0xE4EBF4},
        {"Toolbar/undo.png", "edit-undo", 0xE4EBF4},
        {"Toolbar/view.png", "camera-web", 0xE4EBF4},
        {"Toolbar/world.png", "@ring", 0xE4EBF4},
    };
}

// EditorIcons <theme folder> <output folder>: returns 1 when an icon is missing or cannot be written.
int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: EditorIcons <theme folder> <output folder>\n");
        return 1;
    }
    // The icons are taken from the theme's 16 x 16 folder, the same size as the drawn shapes.
    const std::string theme = std::string(argv[1]) + "/16x16/";
    // Used as a plain prefix for file names, so the argument has to end with a slash: "build/"
    // leads to "build/Icons/Menu/cube.png".
    const std::string out = argv[2];
    // Counted rather than returned at once, so that a single run names all the missing icons.
    int failures = 0;
    for (const EditorIcon& icon : editorIcons)
    {
        Image image;
        const std::string source = icon.source;
        // The "@" is cut off before the name goes to drawShape, which knows only bare names such
        // as "circle".
        const bool made = source[0] == '@' ? drawShape(source.substr(1), icon.colour, image)
                                           : readThemeIcon(theme, source, image);
        if (!made)
        {
            std::fprintf(stderr, "no image for %s (%s)\n", icon.output, icon.source);
            ++failures;
            // Nothing is written for a missing icon, since the image may be empty or half filled;
            // a file from an earlier run stays as it is.
            continue;
        }
        // drawShape has already put the colour in, while a theme icon still has its own.
        if (source[0] != '@')
            recolour(image, icon.colour);
        if (!writePng(out + "Icons/" + icon.output, image))
            ++failures;
    }
    // Both files hold the same picture. If the first cannot be written the second is not tried,
    // and the pair counts as one failure.
    if (!writePng(out + "Icon256.png", drawMark(256)) || !writePng(out + "Logo.png", drawMark(256)))
        ++failures;
    // The count itself is not returned: systems that keep only the low 8 bits of an exit status
    // would show 256 failures as success.
    return failures ? 1 : 0;
}
