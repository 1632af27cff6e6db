# Packaged dependencies. Everything here comes from scripts/install-deps.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(glm REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS filesystem system)
find_package(SDL2 REQUIRED)

pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
# Bullet in single precision (never its -float64 libraries).
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
# libavcodec 59 (FFmpeg 5.1): the H.264 decoder of video textures.
pkg_check_modules(AVCODEC REQUIRED IMPORTED_TARGET libavcodec libavutil)

if(NORVA_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(NORVA_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

# Dear ImGui 1.86 from Debian, with its SDL2 platform backend inside libimgui.
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
# Glyph rasterising for the game UI's fonts.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
