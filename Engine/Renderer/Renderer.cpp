/*
 * Starts the graphics layer and ImGui on an SDL window, builds the built-in programs, uniforms,
 * textures and materials, and drives the frame. State is static, so there is one renderer per
 * process. prepareResources may run before init to compile shader stages and make the occlusion
 * buffer on other threads; init then takes those results through createResources, or does the work
 * itself. renderFrame draws the interface, the shadow maps and the cameras, updates components,
 * then submits through endFrame. shutdown releases GPU objects while the layer still runs and
 * clears the shared state so that init can run again.
 */
#include "Renderer/Renderer.h"
#include "Renderer/RendererSceneService.h"

#include <algorithm>
#include <map>
#include <deque>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <atomic>
#include <iterator>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_sdl.h>
#include <gfx/imgui_impl_gfx.h>
#include <occlusion/MaskedOcclusion.h>
#include <pngwrite/PNGWrite.h>

#include "Components/Component.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Core/NativeWindow.h"
#include "Core/ProjectSettings.h"
#include "Core/RuntimeServices.h"
#include "Core/Time.h"
#include "Core/UiInput.h"
#include "Renderer/BuiltinShaders.h"
#include "Renderer/Camera.h"
#include "Renderer/CameraPipeline.h"
#include "Renderer/DrawSubmission.h"
#include "Renderer/Environment.h"
#include "Renderer/PassUniforms.h"
#include "Renderer/Renderable.h"
#include "Renderer/RendererKinds.h"
#include "Renderer/TargetMemory.h"
#include "Assets/Cubemap.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Texture.h"
#include "Assets/Shader.h"
#include "Assets/ShaderCompiler.h"

namespace GX
{
    // The window and its context are borrowed: init stores the pointers and shutdown sets them to
    // null without destroying what they point to.
    SDL_Window* Renderer::window = nullptr;
    void* Renderer::nativeContext = nullptr;
    glm::vec4 Renderer::clearColor = glm::vec4(1.0f, 1.0f, 1.0f, 1.0f);
    std::vector<RenderCallback> Renderer::renderCallbacks;
    std::function<void()> Renderer::uiCallback;
    std::vector<PostRenderCallback> Renderer::postRenderCallbacks;
    // The window size last given by init or resize. It is signed, so users clamp it to zero before
    // converting it to an unsigned size.
    std::int32_t Renderer::width = 0;
    std::int32_t Renderer::height = 0;
    // Runs between the platform back end's new frame, which sets DeltaTime, and ImGui::NewFrame,
    // which applies the double-click time.
    void keepDoubleClicksAtLowFrameRates(ImGuiIO& io)
    {
        // The window is 0.30 s or 2.5 frames, whichever is longer. At 60 frames per second 2.5
        // frames last about 0.04 s, so 0.30 stays; at 5 frames per second they last 0.5 s and that
        // is used. The two meet at 0.12 s per frame.
        constexpr float doubleClickTime = 0.30f;
        io.MouseDoubleClickTime = std::max(doubleClickTime, 2.5f * io.DeltaTime);
    }

    // Set at the very end of init. An early return there leaves it false even when the graphics
    // layer is already up, which libraryStarted tells instead.
    bool Renderer::initialized = false;
    std::vector<RenderCamera*> Renderer::cameras;
    std::vector<Light*> Renderer::lights;
    RenderableList Renderer::renderables;
    std::vector<Canvas*> Renderer::canvases;
    std::vector<UIElement*> Renderer::uiElements;
    // May be null, in which case renderCanvases draws nothing.
    CanvasDrawer* Renderer::canvasDrawer = nullptr;
    std::vector<BillboardRecord> Renderer::billboards;
    // The camera between beginCameraBillboards and endCameraBillboards; null outside such a pass.
    const RenderCamera* Renderer::billboardCamera = nullptr;
    namespace
    {
        // Set while the list above is being torn down at exit (objects
        // destroyed later must not touch it).
        bool billboardsGone = false;
        // Declared after the billboard list, so it is destroyed before it: statics of one source
        // file go in reverse order. The flag is a plain bool and stays readable after that, which
        // lets the forget functions return early during exit.
        struct BillboardListEnd
        {
            ~BillboardListEnd() { billboardsGone = true; }
        } billboardListEnd;
    }
    // The counters in stats.frame restart with every renderFrame and are copied to stats.lastFrame
    // once the frame is submitted, so a reader wanting complete numbers takes lastFrame.
    RenderStatistics Renderer::stats;
    ProjectSettings* Renderer::projectSettings = nullptr;
    // Held true for the length of renderFrame, so that a callback asking for another frame returns
    // at once instead of nesting one.
    bool Renderer::rendering = false;
    std::uint32_t Renderer::passFrame = 0;
    // Grows when something that results kept between frames depend on has changed; beginPassFrame
    // decides that. Compare it for equality only, since one frame may raise it by two.
    std::uint64_t Renderer::keptRevision = 0;
    bool Renderer::occlusionCullingInUse = false;

    BuiltinPrograms Renderer::programs;

    BackBufferTarget Renderer::backBuffer;

    SkySettings Renderer::sky;
    AmbientSettings Renderer::ambient;
    GISettings Renderer::gi;
    FogSettings Renderer::fog;
    ShadowSettings Renderer::shadows;
    OutlineSettings Renderer::outline;
    // Owned by the asset cache, as are its programs; shutdown merely forgets the pointer and the
    // program handles copied from it.
    Shader* Renderer::deferredLightShader = nullptr;
    std::unique_ptr<occlusion::MaskedOcclusion> Renderer::occlusionBuffer;

    Texture* Renderer::nullTexture = nullptr;
    Cubemap* Renderer::nullCubemap = nullptr;
    Shader* Renderer::defaultShader = nullptr;
    Material* Renderer::defaultMaterial = nullptr;
    Material* Renderer::defaultDeferredMaterial = nullptr;

    VertexLayouts Renderer::layouts;

    NorvaGfxDiagnosticCallback Renderer::diagnosticCallback;
    // True from a successful gfx::init until shutdown. It guards the calls into the layer in
    // resize, renderFrame, endFrame and shutdown.
    bool Renderer::libraryStarted = false;
    std::map<std::string, gfx::UniformHandle> Renderer::uniforms;
    // The handles of the map above again, indexed by BuiltinUniform for lookups without a string.
    // They are copies, so they are reset but not destroyed through this table.
    gfx::UniformHandle Renderer::uniformTable[std::size_t(BuiltinUniform::Count)];

    namespace
    {
        // Used by the preparing thread and by init's own path alike, so both give the same buffer.
        // The log lines in init spell these numbers out as text and have to be changed with them.
        constexpr unsigned occlusionWidth = 1280, occlusionHeight = 960;
        constexpr float occlusionNearPlane = 0.1f;

        // The occlusion buffer, made and sized on a thread while the window starts.
        std::future<std::unique_ptr<occlusion::MaskedOcclusion>> occlusionAhead;

        void logLine(const std::string& message, int type = Debug::Info)
        {
            Debug::log(message, type, true);
        }

        std::string pointerText(const void* pointer)
        {
            char buffer[64];
            std::snprintf(buffer, sizeof(buffer), "%p", pointer);
            return buffer;
        }

        template <typename Handle>
        void destroyHandle(Handle& handle)
        {
            if (gfx::isValid(handle))
                gfx::destroy(handle);
            // Resetting the handle makes a second call on the same variable do nothing. It does
            // not help a copy of the handle held elsewhere, which has to be cleared by hand.
            handle = Handle{};
        }

        // A persistent material of the cache under location + "DefaultMaterial".
        Material* makeBuiltinMaterial(const std::string& location, Shader* shader)
        {
            // All built-in materials share the name, so the location is what keeps their cache
            // keys apart. The shader is set before load, and setting it may compile variants
            // through Material::compileShader, which createResources redirects for this reason.
            Material* material = Material::create(location, "DefaultMaterial");
            material->persistent = true;
            material->setShader(shader);
            material->load();
            return material;
        }

        // Deletes a built-in asset when the cache still holds it at its key.
        template <typename T>
        void releaseBuiltinAsset(T*& asset, const std::string& location, const std::string& name)
        {
            // The pointer is compared with what the cache holds at that key. If the cache has
            // nothing there, or something else, the asset is taken as already deleted and the
            // pointer is just cleared, so it is not deleted twice.
            if (asset && Asset::getLoadedAsset(location, name) == static_cast<Asset*>(asset))
                delete asset;
            asset = nullptr;
        }

        // An empty byte list stands for a stage that did not compile and gives an invalid handle.
        // The bytes are copied into the layer's own memory, so the caller's vector may go right
        // after the call.
        gfx::ShaderHandle makeShader(const std::vector<std::uint8_t>& bytes)
        {
            if (bytes.empty())
                return {};
            return gfx::createShader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
        }

        // Both stages become shaders before the program; a missing stage
        // destroys the other and leaves the program invalid.
        gfx::ProgramHandle makeProgram(const std::vector<std::uint8_t>& vertex, const std::vector<std::uint8_t>& fragment)
        {
            gfx::ShaderHandle vsh = makeShader(vertex);
            gfx::ShaderHandle fsh = makeShader(fragment);
            if (!gfx::isValid(vsh) || !gfx::isValid(fsh))
            {
                destroyHandle(vsh);
                destroyHandle(fsh);
                return {};
            }
            // The last argument hands both shaders to the program, which destroys them with
            // itself. That is why the two local handles can be dropped here.
            return gfx::createProgram(vsh, fsh, true);
        }

        // Stages compiled ahead, all at once, by (stage, source text); taken by compileStage.
        std::map<std::pair<char, const std::string*>, std::vector<std::uint8_t>> compiledAhead;

        // Returns a copy of the bytes, because a stage can be wanted several times: the fullscreen
        // vertex stage serves combine, its variants, presentation, bloom, reflection and the
        // environment filter.
        std::vector<std::uint8_t> compileStage(char stage, const std::string& source, const std::string& varying)
        {
            // The key holds the address of the text, not its content, so callers must pass the
            // BuiltinShaders string itself; an equal copy would miss and compile again. The
            // varying text is not in the key, so a source has to be used with one and the same
            // varying.
            auto it = compiledAhead.find({stage, &source});
            // An empty entry means the stage failed ahead, so it is compiled again here rather
            // than returned as a result.
            if (it != compiledAhead.end() && !it->second.empty())
                return it->second;
            return ShaderCompiler::compileStage(stage, "/", source, "", varying);
        }

        // A built-in program step: its log line, its field, its three texts and
        // the error logged when it fails.
        struct ProgramStep
        {
            // May be null in the later steps, which then log no line. The loop over the first
            // steps logs it without a check, so those need a text.
            const char* logText;
            // Points at the member of Renderer::programs that receives the handle, so a step needs
            // no code of its own to store its result.
            gfx::ProgramHandle* field;
            const std::string* varying;
            const std::string* vertex;
            const std::string* fragment;
            // Null when a failure gets no line of its own. It is read in the loop over the later
            // steps, not in the one over the first.
            const char* failureText;
        };

        // The program steps before the terrain tree capture programs.
        const std::vector<ProgramStep>& firstProgramSteps()
        {
            using B = BuiltinShaders;
            // Holds addresses, not copies, so that compileStage finds the same string objects that
            // builtinStageJobs put into the batch. A step added here is compiled ahead without
            // further changes.
            static const std::vector<ProgramStep> steps = {
                {"Compiling shadow caster shader...", &Renderer::programs.shadowCaster, &B::shadowCasterVarying,
                 &B::shadowCasterVertex, &B::shadowCasterFragment, nullptr},
                {"Compiling renderable shader...", &Renderer::programs.renderable, &B::renderableVarying, &B::renderableVertex,
                 &B::renderableFragment, nullptr},
                {"Compiling simple shader...", &Renderer::programs.simple, &B::simpleVarying, &B::simpleVertex, &B::simpleFragment,
                 nullptr},
                {"Compiling simple texture shader...", &Renderer::programs.simpleTexture, &B::simpleTextureVarying,
                 &B::simpleTextureVertex, &B::simpleTextureFragment, nullptr},
                {"Compiling terrain tree billboard shader...", &Renderer::programs.treeBillboard, &B::treeBillboardVarying,
                 &B::treeBillboardVertex, &B::treeBillboardFragment, nullptr},
            };
            return steps;
        }

        // The program steps after the terrain tree capture programs.
        const std::vector<ProgramStep>& laterProgramSteps()
        {
            using B = BuiltinShaders;
            // The order is that of the log lines. createResources recognises the environment
            // filter step by its field address to compute its key. In the back buffer step's text
            // the literal is split because the letter "a" is a hexadecimal digit and would
            // otherwise join the escape before it.
            static const std::vector<ProgramStep> steps = {
                {"Compiling billboard shader...", &Renderer::programs.billboard, &B::billboardVarying, &B::billboardVertex,
                 &B::billboardFragment, nullptr},
                {"Compiling combine shader...", &Renderer::programs.combine, &B::fullscreenVarying, &B::fullscreenVertex,
                 &B::combineFragment, nullptr},
                {"Compiling final shader...", &Renderer::programs.final, &B::finalVarying, &B::finalVertex, &B::finalFragment,
                 nullptr},
                {"Compiling \xD0\xA1\xD0\x83" "amera back buffer shader...", &Renderer::programs.backBuffer, &B::backBufferVarying,
                 &B::backBufferVertex, &B::backBufferFragment, nullptr},
                {"Compiling FXAA shader...", &Renderer::programs.fxaa, &B::fxaaVarying, &B::fxaaVertex, &B::fxaaFragment, nullptr},
                {nullptr, &Renderer::programs.presentation, &B::fullscreenVarying, &B::fullscreenVertex, &B::presentationFragment,
                 "Presentation shader compilation failed"},
                {nullptr, &Renderer::programs.bloom, &B::fullscreenVarying, &B::fullscreenVertex, &B::bloomFragment,
                 "Bloom shader compilation failed"},
                {nullptr, &Renderer::programs.reflection, &B::fullscreenVarying, &B::fullscreenVertex, &B::reflectionFragment,
                 "SSR shader compilation failed"},
                {nullptr, &Renderer::programs.environmentFilter, &B::fullscreenVarying, &B::fullscreenVertex,
                 &B::environmentFilterFragment, "Irradiance shader compilation failed"},
                {"Compiling Skybox shader...", &Renderer::programs.skybox, &B::skyboxVarying, &B::skyboxVertex, &B::skyboxFragment,
                 nullptr},
            };
            return steps;
        }

        // The stages that the deferred light shader and the default and deferred
        // materials compile after the built-in programs. Their shaders are
        // loaded (not compiled) ahead, and a material made like the default one
        // but never registered tells the define sets; a missing file is left to
        // its step, which reports it.
        std::vector<ShaderCompiler::StageRequest> builtinShaderStagesAhead()
        {
            // Pairs of shader and define set in the order found. The search before each insert
            // keeps a set asked for twice from being compiled twice.
            std::vector<std::pair<Shader*, std::string>> variants;
            // Has the signature of Material::compileShader, so it can stand in for that hook below
            // and note what a material would compile.
            const auto collect = [&variants](Shader* shader, const std::string& defines) {
                if (shader && std::find(variants.begin(), variants.end(), std::make_pair(shader, defines)) == variants.end())
                    variants.emplace_back(shader, defines);
            };
            // A shader file that would not load is not loaded ahead: its own step
            // loads it and logs why, once.
            const auto loadsCleanly = [](const std::string& folder, const std::string& name) {
                // Parsing from text registers nothing in the cache, so a file without usable
                // passes leaves no trace here. The folder and name are joined as they are, so the
                // folder has to end with a separator.
                return IO::fileExists(folder + name) && !Shader::parse(IO::readDataText(folder, name)).passes.empty();
            };
            // Kept so that the hook can be put back after it is replaced below.
            const auto compile = Material::compileShader;
            try
            {
                const std::string builtin = Engine::getSingleton()->builtinResourcesPath;
                const std::string light = "Shaders/StandardDeferredLight.shader";
                if (loadsCleanly(builtin, light))
                    if (Shader* shader = Shader::load(builtin, light); shader && shader->isLoaded())
                    {
                        // The plain define set comes first, then one set per shadow map count, the
                        // same sets that createResources asks for later. A set missing here would
                        // still work but would be compiled at its step.
                        collect(shader, "");
                        for (int maps = 0; maps < int(Renderer::programs.deferredLightByMaps.size()); ++maps)
                            collect(shader, Renderer::deferredLightDefines(maps));
                    }
                // Same key and same loaded test as in createResources, so the text is parsed by
                // whichever of the two comes first.
                Shader* fallback = Shader::create("system/shaders/", "DefaultShader");
                if (!fallback->isLoaded())
                    fallback->loadFromSource(BuiltinShaders::defaultShaderText);
                collect(fallback, "");
                // The probe is made only when materials do compile through a hook, the standard
                // shader can be read, and its key is free in the cache, so that no registered
                // material is disturbed.
                if (compile && loadsCleanly(builtin, Material::standardShaderName) &&
                    !Asset::getLoadedAsset("system/materials/0/", "DefaultMaterial"))
                {
                    // With the hook replaced, setting the probe's shader records the define sets
                    // instead of compiling them. The probe's folder differs from the "1/" and "2/"
                    // of the real materials, so it cannot take their keys.
                    Material::compileShader = collect;
                    Material* probe = Material::create("system/materials/0/", "DefaultMaterial");
                    probe->setShader(fallback);
                    delete probe;
                }
            }
            catch (...)
            {
            }
            // Reached after an exception too, since the handler above swallows it. Without this
            // line later materials would call collect, whose captured list is gone once this
            // function returns.
            Material::compileShader = compile;
            std::vector<ShaderCompiler::StageRequest> requests;
            for (const auto& [shader, defines] : variants)
            {
                // The requests point at texts held by the shaders, so the shaders must outlive
                // them. prepareResources copies the texts before another thread reads them.
                std::vector<ShaderCompiler::StageRequest> stages = shader->stageRequests(defines);
                requests.insert(requests.end(), stages.begin(), stages.end());
            }
            return requests;
        }

        // Every stage the built-in program steps and shader files compile.
        std::vector<ShaderCompiler::StageRequest> builtinStageJobs()
        {
            using B = BuiltinShaders;
            // The five first and ten later steps give 30 jobs before the extra ones. A stage
            // shared by several programs is listed several times; compileAhead then stores it
            // under one key, so the repeats change nothing in the result.
            std::vector<ShaderCompiler::StageRequest> jobs;
            for (const auto* list : {&firstProgramSteps(), &laterProgramSteps()})
                for (const ProgramStep& step : *list)
                {
                    // The path "/" and the empty defines are what compileStage passes as well.
                    // compileAhead also tells built-in stages from those of shader files by this
                    // path.
                    jobs.push_back({'v', "/", step.vertex, "", step.varying});
                    jobs.push_back({'f', "/", step.fragment, "", step.varying});
                }
            // From here on come the stages that no step lists: the programs that createResources
            // builds outside the two loops.
            jobs.push_back({'f', "/", &B::shadowCasterOpaqueFragment, "", &B::shadowCasterVarying});
            jobs.push_back({'v', "/", &B::treeBillboardVertex, "", &B::treeBillboardVarying});
            jobs.push_back({'f', "/", &B::treeCaptureFragment, "", &B::treeBillboardVarying});
            jobs.push_back({'f', "/", &B::treeBillboardLightFragment, "", &B::treeBillboardVarying});
            // Starts at 1 because variant 0 is the plain combine program, whose fragment stage is
            // already among the later steps.
            for (std::size_t i = 1; i < B::combineFragmentVariants.size(); ++i)
                jobs.push_back({'f', "/", &B::combineFragmentVariants[i], "", &B::fullscreenVarying});
            // The shader files' steps then find their stages in the shader cache.
            const std::vector<ShaderCompiler::StageRequest> files = builtinShaderStagesAhead();
            jobs.insert(jobs.end(), files.begin(), files.end());
            return jobs;
        }

        // The batch started by prepareResources: the built-in folder its jobs
        // were read from, each job's (stage, source) key for compiledAhead, the
        // copies of the texts it compiles (so that nothing it reads can go
        // away meanwhile) and the compiled stages to come.
        struct AheadBatch
        {
            // Compared with the engine's folder when the batch is taken. If the folder has changed
            // meanwhile, the batch is thrown away and the stages are compiled anew.
            std::string builtinPath;
            // These keep the addresses of the original texts, since that is what compileStage
            // looks up, while the jobs point at the copies.
            std::vector<std::pair<char, const std::string*>> keys;
            std::vector<ShaderCompiler::StageRequest> jobs;
            // A deque, because adding at its end leaves the addresses of earlier elements valid;
            // in a vector a growing list would leave the jobs' pointers dangling.
            std::deque<std::string> texts;
            // Declared last and so destroyed first. The destructor of a future from std::async
            // waits for its task, so the texts above outlive the compilation even if a batch is
            // simply dropped.
            std::future<std::vector<std::vector<std::uint8_t>>> results;
        };
        // Null when nothing was prepared or the batch was already taken; prepareResources starts a
        // new batch only while it is null.
        std::unique_ptr<AheadBatch> pendingBatch;

        // The shader files' stages of the last batch with the requests they were
        // compiled for (their texts in shaderTextsAhead or in the shaders).
        struct AheadStage
        {
            ShaderCompiler::StageRequest request;
            // Empty when the stage failed to compile. Such an entry is not matched, so the shader
            // compiles that define set itself.
            std::vector<std::uint8_t> bytes;
        };
        // The requests in this list may point into the deque below, so both are cleared together,
        // at the start of compileAhead and once the built-in materials are made.
        std::vector<AheadStage> shaderStagesAhead;
        std::deque<std::string> shaderTextsAhead;

        // Fills compiledAhead: from the batch started ahead when it read the
        // current built-in folder, else compiled now.
        void compileAhead()
        {
            compiledAhead.clear();
            shaderStagesAhead.clear();
            shaderTextsAhead.clear();
            // Moving the batch out leaves pendingBatch null whether or not the results turn out to
            // be usable.
            std::unique_ptr<AheadBatch> batch = std::move(pendingBatch);
            std::vector<std::pair<char, const std::string*>> keys;
            std::vector<ShaderCompiler::StageRequest> jobs;
            std::vector<std::vector<std::uint8_t>> results;
            // Waits for the compiling thread to finish, even for a batch that is about to be
            // discarded. An exception thrown by that thread comes out here.
            if (batch)
                results = batch->results.get();
            if (batch && batch->builtinPath == Engine::getSingleton()->builtinResourcesPath)
            {
                // The indices of keys, jobs and results correspond, so the three have to be taken
                // from the same source.
                keys = std::move(batch->keys);
                jobs = std::move(batch->jobs);
                // Moving the deque keeps the addresses of its strings, so the jobs' pointers stay
                // good, and the texts live on after the batch is destroyed at the end of this
                // function.
                shaderTextsAhead = std::move(batch->texts);
            }
            else
            {
                // Here the jobs point at the original texts, which is fine because compileStages
                // has returned before anything could change them, so no copies are made.
                jobs = builtinStageJobs();
                for (const ShaderCompiler::StageRequest& job : jobs)
                    keys.emplace_back(job.stage, job.source);
                results = ShaderCompiler::compileStages(jobs);
            }
            // Bounded by both sizes, so a shorter result list leaves the remaining stages out and
            // they are compiled when asked for.
            for (std::size_t i = 0; i < keys.size() && i < results.size(); ++i)
            {
                // The built-in programs' stages have no shader path.
                if (i < jobs.size() && jobs[i].shaderPath != "/")
                    shaderStagesAhead.push_back({jobs[i], std::move(results[i])});
                else
                    compiledAhead[keys[i]] = std::move(results[i]);
            }
        }

        // Compiles a shader's define set from the stages of the batch when it has
        // them all, else through the shader compiler.
        void compileShaderAhead(Shader* shader, const std::string& defines)
        {
            // A shader that did not load is passed over, so callers need no check of their own.
            if (!shader)
                return;
            const std::vector<ShaderCompiler::StageRequest> requests = shader->stageRequests(defines);
            std::vector<std::vector<std::uint8_t>> stages;
            for (const ShaderCompiler::StageRequest& r : requests)
            {
                // Texts are compared by content, not by address, since the batch may have compiled
                // copies. Path, defines and stage must agree too, because the same source under
                // other defines gives other bytes.
                const auto same = [&r](const AheadStage& a) {
                    const ShaderCompiler::StageRequest& o = a.request;
                    return !a.bytes.empty() && o.stage == r.stage && o.shaderPath == r.shaderPath &&
                           o.defines == r.defines && *o.source == *r.source && *o.varying == *r.varying;
                };
                const auto found = std::find_if(shaderStagesAhead.begin(), shaderStagesAhead.end(), same);
                if (found == shaderStagesAhead.end())
                {
                    // One missing stage is enough to hand over the whole define set: a vertex
                    // stage found in the batch is not paired with a fragment stage compiled
                    // elsewhere.
                    shader->compile(defines);
                    return;
                }
                // Copied rather than moved, so that the entry can still serve a later request, for
                // instance from a material using the same define set.
                stages.push_back(found->bytes);
            }
            // A define set that names no stages compiles nothing.
            if (!requests.empty())
                shader->compile(defines, std::move(stages));
        }

        gfx::ProgramHandle compileProgram(const std::string& varying, const std::string& vertex,
                                          const std::string& fragment)
        {
            return makeProgram(compileStage('v', vertex, varying), compileStage('f', fragment, varying));
        }
    }

    // ---- Diagnostic callback

    void NorvaGfxDiagnosticCallback::fatal(const char* filePath, std::uint16_t line, gfx::Fatal::Enum code,
                                           const char* str)
    {
        // The mutex keeps messages from different threads of the layer apart, and is shared with
        // the trace and screenshot callbacks.
        std::lock_guard<std::mutex> lock(mutex);
        Debug::log("[bgfx fatal] code=" + std::to_string(int(code)) + " " + (filePath ? filePath : "<unknown>") + ":" +
                       std::to_string(line) + " " + (str ? str : "<no message>"),
                   Debug::Error, true);
        // Logged first, since nothing runs after the abort. A failed debug check is the one code
        // that lets the program go on.
        if (code != gfx::Fatal::DebugCheck)
            std::abort();
    }

    // Removes all trailing line ends, in any mix: "text\r\n" becomes "text", and a string of
    // nothing but line ends becomes empty.
    std::string NorvaGfxDiagnosticCallback::trimLineEnd(std::string text)
    {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }

    void NorvaGfxDiagnosticCallback::traceVargs(const char* filePath, std::uint16_t line, const char* format,
                                                va_list argList)
    {
        // Longer messages are cut to 4095 characters plus the terminator. Formatting happens
        // before the lock is taken, so it holds up no other thread.
        char buffer[4096];
        std::vsnprintf(buffer, sizeof(buffer), format ? format : "", argList);
        const std::string message = trimLineEnd(buffer);
        std::lock_guard<std::mutex> lock(mutex);
        Debug::log("[bgfx trace] " + std::string(filePath ? filePath : "<unknown>") + ":" + std::to_string(line) + " " +
                       message,
                   Debug::Info, true);
    }

    // Reports by its return value alone, on failure and on success. endFrame picks the log level
    // from the "[Screenshot] FAILED:" prefix, so the wording here and the test there belong
    // together.
    std::string NorvaGfxDiagnosticCallback::saveScreenshot(const char* filePath, std::uint32_t width,
                                                           std::uint32_t height, std::uint32_t pitch,
                                                           gfx::TextureFormat::Enum format, const void* data,
                                                           std::uint32_t size, bool yflip)
    {
        const std::string path = filePath ? filePath : "<null>";
        // Prepared as a failure, so that each way out before the file is written returns the right
        // text.
        std::string message = "[Screenshot] FAILED: " + path;
        const bool formatOk = format == gfx::TextureFormat::BGRA8 || format == gfx::TextureFormat::RGBA8;
        // The products are formed in 64 bits so that large sizes cannot wrap round. For 1920x1080
        // the pitch must be at least 7680 bytes and the data at least 1080 times the pitch,
        // 8294400 bytes at that minimum. PNG allows sides up to 2^31 - 1, hence the upper bound.
        if (!filePath || !data || width == 0 || height == 0 || width >= 0x80000000u || height >= 0x80000000u ||
            std::uint64_t(pitch) < std::uint64_t(width) * 4 || std::uint64_t(size) < std::uint64_t(height) * pitch ||
            !formatOk)
            return message;

        // Written straight from the frame's rows, without the image library:
        // an unfiltered PNG at libdeflate's fastest level costs the frame that
        // asked a third of the library's time at its fastest, in a file no larger;
        // it appears whole (written aside and renamed into place).
        const auto* source = static_cast<const std::uint8_t*>(data);
        const bool bgra = format == gfx::TextureFormat::BGRA8;
        // Fills one output row on request, so no second full image is needed. With yflip and a
        // height of 1080, row 0 is read from source row 1079. Four source bytes become three,
        // dropping alpha, with red and blue exchanged for BGRA.
        const auto writeRow = [&](std::uint32_t row, std::uint8_t* out) {
            const std::uint32_t sourceRow = yflip ? height - 1 - row : row;
            const std::uint8_t* in = source + std::size_t(sourceRow) * pitch;
            for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 3)
            {
                out[0] = bgra ? in[2] : in[0];
                out[1] = in[1];
                out[2] = bgra ? in[0] : in[2];
            }
        };
        std::vector<std::uint8_t> png;
        // The file is written only when encoding succeeded, so a failed encode leaves a file
        // already at that path as it was.
        const bool saved = pngwrite::encodeRGB8(width, height, writeRow, png) &&
                           IO::writeFileAtomic(path, png.data(), png.size(), nullptr, IO::Durability::Cache);
        if (saved)
            message = "[Screenshot] Saved " + std::to_string(width) + "x" + std::to_string(height) + ": " + path;
        return message;
    }

    void NorvaGfxDiagnosticCallback::screenShot(const char* filePath, std::uint32_t width, std::uint32_t height,
                                                std::uint32_t pitch, gfx::TextureFormat::Enum format,
                                                const void* data, std::uint32_t size, bool yflip)
    {
        // Encoding and writing are done before the lock is taken; only the queueing of the message
        // needs it. The message is logged later, by endFrame.
        std::string message = saveScreenshot(filePath, width, height, pitch, format, data, size, yflip);
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(std::move(message));
    }

    std::vector<std::string> NorvaGfxDiagnosticCallback::takeMessages()
    {
        // Swapping with an empty list keeps the lock short and leaves the queue empty, so a
        // message is handed out once and in the order it came.
        std::vector<std::string> taken;
        std::lock_guard<std::mutex> lock(mutex);
        taken.swap(messages);
        return taken;
    }

    // ---- Start-up

    void Renderer::init(SDL_Window* window_, void* nativeContext_, const std::function<void()>& beforePrograms)
    {
        logLine("Renderer initialization started", Debug::Warning);
        registerRendererKinds();
        installRendererSceneService();
        window = window_;
        nativeContext = nativeContext_;
        logLine("SDL window and context set");
        logLine("Engine version: " + IO::getExecutableVersion());

        void* nativeHandle = nullptr;
        // The native handle serves as a check and for the log lines; the layer itself is given the
        // SDL window and context below.
        if (!getNativeWindowHandle(window, nativeHandle))
        {
            logLine("Error: SDL_GetWindowWMInfo failed!", Debug::Error);
            return;
        }
        logLine("SDL_GetWindowWMInfo succeeded");
        logLine("Platform: Linux");
        logLine("BGFX platform data prepared for bgfx::Init");
        gfx::PlatformData platformData;
        platformData.nwh = window;
        platformData.context = nativeContext;
        logLine("BGFX platform data nwh: " + pointerText(platformData.nwh));
        logLine("BGFX platform data context: " + pointerText(platformData.context));
        logLine("BGFX platform native window: " + pointerText(nativeHandle));
        logLine(std::string("BGFX platform window valid: ") + (nativeHandle ? "true" : "false"));

        // The array length and the limit passed in the next call must agree, or the layer could
        // write past the end.
        gfx::RendererType::Enum supported[11];
        const std::uint8_t count = gfx::getSupportedRenderers(11, supported);
        std::string names;
        for (std::uint8_t i = 0; i < count; ++i)
            names += (i ? ", " : "") + std::string(gfx::getRendererName(supported[i]));
        logLine("BGFX supported renderers (" + std::to_string(count) + "): " + names);

        // In bgfx, a renderFrame call made before init turns the calling thread into the render
        // thread, so no separate one is started. It therefore has to stay ahead of gfx::init.
        gfx::renderFrame(-1);
        logLine("BGFX render frame called");

        int windowWidth = 0, windowHeight = 0;
        SDL_GetWindowSize(window, &windowWidth, &windowHeight);
        logLine("Window size retrieved: " + std::to_string(windowWidth) + "x" + std::to_string(windowHeight));

        gfx::Init setup;
        setup.type = gfx::RendererType::OpenGL;
        // Without fallback a failing OpenGL start makes gfx::init fail, rather than starting with
        // another renderer.
        setup.fallback = false;
        logLine("BGFX renderer fallback disabled (OpenGL only)");
        setup.resolution.width = std::uint32_t(std::max(0, windowWidth));
        setup.resolution.height = std::uint32_t(std::max(0, windowHeight));
        setup.platformData = platformData;
        // The layer keeps this pointer and calls it from here until its shutdown, which is why the
        // callback is a static object.
        setup.callback = &diagnosticCallback;
        logLine(std::string("BGFX init renderer: ") + gfx::getRendererName(setup.type));
        logLine("BGFX init resolution: " + std::to_string(setup.resolution.width) + "x" +
                std::to_string(setup.resolution.height));
        logLine("BGFX init platformData nwh: " + pointerText(setup.platformData.nwh));
        logLine("BGFX init platformData context: " + pointerText(setup.platformData.context));
        logLine(std::string("SDL error before BGFX init: ") + SDL_GetError());

        // What the driver and the layer allocate from here on takes the memory written so far.
        TargetMemory::releaseWritten();
        if (!gfx::init(setup))
        {
            logLine("Error: BGFX initialization failed!", Debug::Error);
            return;
        }
        // Set straight after success, so that a return further down, as when the occlusion buffer
        // fails, still lets shutdown close the layer.
        libraryStarted = true;
        logLine("BGFX initialized successfully");
        width = windowWidth;
        height = windowHeight;

        // The GL compiler's one-time set-up runs on the layer's warm-up thread meanwhile.
        if (beforePrograms)
            beforePrograms();
        logLine("Initializing ImGui...");
        // A context that already exists, for example from an earlier start, is reused; shutdown
        // closes the back ends but does not destroy the context.
        if (!ImGui::GetCurrentContext())
            ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.BackendRendererName = "norva_bgfx_pinned";
        ImGui_ImplGfx_Init(backBufferView);
        // Tells ImGui that draw commands may carry a vertex offset, so one draw list can hold more
        // than 65536 vertices with 16-bit indices. shutdown takes the flag back.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        ImGui_ImplSDL2_InitForOpenGL(window, nativeContext);
        logLine("ImGui initialized");

        logLine("Creating null textures...");
        // Gives texture code a way to submit a frame. It is set before the first texture is made,
        // and shutdown clears it after the built-in textures are released.
        Texture::frameSubmitter = &Renderer::endFrame;
        nullTexture = Texture::createNullTexture("system/", "NullTexture");
        if (nullTexture)
            nullTexture->persistent = true;
        Cubemap::createNullCubemap();
        nullCubemap = Cubemap::getNullCubemap();
        logLine("Null textures created");

        // Without an assets folder there are no project settings, built-in programs or occlusion
        // buffer, yet the interface can run and init still succeeds. prepareResources uses the
        // same test.
        if (!Engine::getSingleton()->assetsPath.empty())
        {
            logLine("GPU Information:");
            logLine("-- Vendor: Unknown");
            logLine(std::string("-- Renderer: ") + gfx::getRendererName(gfx::getRendererType()));
            logLine("-- Total Memory: Unavailable");

            logLine("Loading project settings...");
            projectSettings = &ProjectSettings::global();
            logLine("Project settings loaded");

            logLine("Creating resources...");
            createResources();
            logLine("Resources created");

            // Asked before get(), which leaves the future invalid. The answer is needed again
            // below to know whether the size and near plane are already set.
            const bool prepared = occlusionAhead.valid();
            // If the thread is still working, get() waits for it. A null result from the thread
            // counts as a failure, with no second attempt here.
            occlusionBuffer = prepared ? occlusionAhead.get()
                                       : occlusion::MaskedOcclusion::create(occlusion::InstructionSet::Widest);
            if (!occlusionBuffer)
            {
                logLine("Error: Failed to initialize MaskedOcclusionCulling", Debug::Error);
                return;
            }
            logLine("MaskedOcclusionCulling initialized");
            if (!prepared)
                occlusionBuffer->setResolution(occlusionWidth, occlusionHeight);
            logLine("Occlusion culling resolution set to: 1280x960");
            if (!prepared)
                occlusionBuffer->setNearClipPlane(occlusionNearPlane);
            logLine("Occlusion culling near clip plane set to 0.1");
        }

        initialized = true;
        logLine("Renderer initialization completed successfully", Debug::Success);
    }

    // The vertex data handed to the layer has to match these layouts byte for byte. The strides
    // are 12 bytes for position, 20 with a texture coordinate, 64 for terrain, 56 for water and 24
    // for particles.
    void Renderer::createVertexLayouts()
    {
        using A = gfx::Attrib;
        using T = gfx::AttribType;
        layouts.position.begin().add(A::Position, 3, T::Float).end();
        layouts.positionTexCoord.begin().add(A::Position, 3, T::Float).add(A::TexCoord0, 2, T::Float).end();
        layouts.mesh = GX::meshVertexLayout();
        layouts.terrain.begin()
            .add(A::Position, 3, T::Float)
            .add(A::Normal, 3, T::Float)
            .add(A::Tangent, 3, T::Float)
            .add(A::Bitangent, 3, T::Float)
            .add(A::TexCoord0, 2, T::Float, true, true)
            .add(A::TexCoord1, 2, T::Float, true, true)
            .end();
        layouts.water.begin()
            .add(A::Position, 3, T::Float)
            .add(A::Normal, 3, T::Float)
            .add(A::Tangent, 3, T::Float)
            .add(A::Bitangent, 3, T::Float)
            .add(A::TexCoord0, 2, T::Float, true, true)
            .end();
        // The colour takes four bytes and is normalised, so 255 reaches the shader as 1.0. With 12
        // bytes of position and 8 of texture coordinate that makes 24.
        layouts.particle.begin()
            .add(A::Position, 3, T::Float)
            .add(A::TexCoord0, 2, T::Float, true, true)
            .add(A::Color0, 4, T::Uint8, true)
            .end();
    }

    // The place in this list is the index into uniformTable, so its order must be that of
    // BuiltinUniform. A new entry needs its enum value at the same place, or the uniforms after it
    // would be looked up under the wrong index.
    const std::vector<Renderer::UniformSpec>& Renderer::builtinUniforms()
    {
        using U = gfx::UniformType;
        static const std::vector<UniformSpec> list = {
            // light
            {"u_lightPosition", U::Vec4, 1}, {"u_lightDirection", U::Vec4, 1}, {"u_lightColor", U::Vec4, 1},
            {"u_lightRadius", U::Vec4, 1}, {"u_lightIntensity", U::Vec4, 1}, {"u_lightType", U::Vec4, 1},
            {"u_lightRenderMode", U::Vec4, 1}, {"u_lightShadowBias", U::Vec4, 1}, {"u_lightCastShadows", U::Vec4, 1},
            // camera
            {"u_camPos", U::Vec4, 1}, {"u_camDir", U::Vec4, 1}, {"u_camFov", U::Vec4, 1}, {"u_clearColor", U::Vec4, 1},
            {"u_camView", U::Mat4, 1}, {"u_camProj", U::Mat4, 1}, {"u_camInvView", U::Mat4, 1},
            {"u_camInvProj", U::Mat4, 1}, {"u_clipPlane", U::Vec4, 1}, {"u_screenParams", U::Vec4, 1},
            {"u_rtOrigin", U::Vec4, 1}, {"u_useFXAA", U::Vec4, 1}, {"u_brdfMap", U::Sampler, 1},
            {"u_brdfCache", U::Vec4, 1}, {"u_prefilteredMap", U::Sampler, 1}, {"u_irradianceMap", U::Sampler, 1},
            {"u_terrainEnvironmentCache", U::Vec4, 1}, {"u_environmentCache", U::Vec4, 1}, {"u_cubeFace", U::Vec4, 1},
            {"u_ssrParams", U::Vec4, 1}, {"u_ssaoParams", U::Vec4, 1}, {"u_presentation", U::Vec4, 1},
            {"u_bloomParams", U::Vec4, 1}, {"u_bloomPass", U::Vec4, 1}, {"u_bloomMap", U::Sampler, 1},
            {"u_colorGrade", U::Vec4, 1}, {"u_fogEnabled", U::Vec4, 1}, {"u_fogParams", U::Vec4, 1},
            {"u_fogColor", U::Vec4, 1},
            // additional light and camera
            {"u_normalMatrix", U::Mat3, 1}, {"u_shadowMap0", U::Sampler, 1}, {"u_shadowMap1", U::Sampler, 1},
            {"u_shadowMap2", U::Sampler, 1}, {"u_shadowMap3", U::Sampler, 1}, {"u_shadowMatrix", U::Mat4, 4},
            {"u_boneMatrix", U::Mat4, 128}, {"u_skinned", U::Vec4, 1}, {"u_time", U::Vec4, 1},
            {"u_timeScaled", U::Vec4, 1}, {"u_invModel", U::Mat4, 1}, {"u_cloudShadowParams", U::Vec4, 1},
            {"u_cloudShadowWind", U::Vec4, 1}, {"u_cloudLayer", U::Vec4, 1}, {"u_decalBoundaryTree", U::Sampler, 1},
            {"u_decalBoundaryCount", U::Vec4, 1}, {"u_shadowMapTexelSize", U::Vec4, 1},
            {"u_shadowSamplingParams", U::Vec4, 1}, {"u_shadowCascadeSplits", U::Vec4, 1},
            {"u_ambientColor", U::Vec4, 1}, {"u_envMap", U::Sampler, 1}, {"u_giParams", U::Vec4, 1},
            // renderer fields
            {"u_albedoMap", U::Sampler, 1}, {"u_normalMap", U::Sampler, 1}, {"u_mraMap", U::Sampler, 1},
            {"u_depthMap", U::Sampler, 1}, {"u_lightBuffer", U::Sampler, 1}, {"u_VP", U::Mat4, 1},
            {"u_invVP", U::Mat4, 1}, {"u_aspect", U::Vec4, 1}, {"u_forwardColor", U::Sampler, 1},
            {"u_forwardDepth", U::Sampler, 1}, {"u_outlineParams", U::Vec4, 1}, {"u_outlineColor", U::Vec4, 1},
            {"u_color", U::Vec4, 1}, {"u_scale", U::Vec4, 1}, {"u_texture", U::Sampler, 1},
            // lightmap
            {"u_lightMap", U::Sampler, 1}, {"u_hasLightMap", U::Vec4, 1}, {"u_normal", U::Vec4, 1},
        };
        return list;
    }

    gfx::UniformHandle Renderer::getUniform(const std::string& name)
    {
        // A caller by name may be about to change a value the pass keeps set.
        PassUniforms::beginPassEpoch();
        auto it = uniforms.find(name);
        // An unknown name gives an invalid handle, not an error.
        return it == uniforms.end() ? gfx::UniformHandle{} : it->second;
    }

    // Frees what prepareResources made and init did not take. After a full init both parts are
    // already taken and this does nothing.
    void Renderer::dropPreparedResources()
    {
        if (pendingBatch)
        {
            // The compiling thread reads the texts held by the batch, so it has to finish before
            // the batch goes.
            pendingBatch->results.wait();
            pendingBatch.reset();
        }
        // get() waits for the thread and hands over the buffer, which is then destroyed at once.
        if (occlusionAhead.valid())
            occlusionAhead.get().reset();
    }

    void Renderer::prepareResources(int width, int height)
    {
        // A second call while a batch is pending does nothing. Without an assets folder init would
        // not use the results, so none are made.
        if (pendingBatch || Engine::getSingleton()->assetsPath.empty())
            return;
        Environment::prepareBrdfTable();
        Environment::prepareKeptConvolutions();
        // The layer's start and the first scene's render targets find their pages present.
        TargetMemory::prepare(TargetMemory::startBytes(width, height));
        // Skipped when a buffer exists or is on its way. The launch policy forces a thread of its
        // own; with the default policy the work could be put off until get().
        if (!occlusionAhead.valid() && !occlusionBuffer)
            occlusionAhead = std::async(std::launch::async, [] {
                std::unique_ptr<occlusion::MaskedOcclusion> buffer =
                    occlusion::MaskedOcclusion::create(occlusion::InstructionSet::Widest);
                // A null buffer is passed on as it is, and init logs the failure.
                if (buffer)
                {
                    buffer->setResolution(occlusionWidth, occlusionHeight);
                    buffer->setNearClipPlane(occlusionNearPlane);
                }
                return buffer;
            });
        auto batch = std::make_unique<AheadBatch>();
        batch->builtinPath = Engine::getSingleton()->builtinResourcesPath;
        // Runs on the calling thread, because it loads shaders and replaces
        // Material::compileShader for a while. Only the compilation itself moves to another
        // thread.
        std::vector<ShaderCompiler::StageRequest> jobs = builtinStageJobs();
        for (ShaderCompiler::StageRequest& job : jobs)
        {
            // The key has to be taken before the next line redirects job.source to the copy;
            // compileStage later asks with the original address.
            batch->keys.emplace_back(job.stage, job.source);
            job.source = &batch->texts.emplace_back(*job.source);
            job.varying = &batch->texts.emplace_back(*job.varying);
        }
        // The batch keeps one list for matching results to requests and the thread owns another.
        // Both point into batch->texts, which stays in place when the batch pointer is moved.
        batch->jobs = jobs;
        batch->results =
            std::async(std::launch::async, [jobs = std::move(jobs)] { return ShaderCompiler::compileStages(jobs); });
        pendingBatch = std::move(batch);
    }

    // Relies on the layer being up, and fills the map and the indexed table in one pass over
    // builtinUniforms.
    void Renderer::createUniforms()
    {
        // Group by group.
        const auto& list = builtinUniforms();
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            const std::string name = list[i].name;
            if (name == "u_lightPosition")
                logLine("Creating Light Shader uniforms");
            else if (name == "u_camPos")
                logLine("Creating Camera uniforms");
            else if (name == "u_normalMatrix")
                logLine("Creating additional Light and Camera uniforms");
            uniforms[name] = gfx::createUniform(list[i].name, list[i].type, list[i].count);
            // Entries beyond the table's size can still be found by name, but have no index.
            if (i < std::size(uniformTable))
                uniformTable[i] = uniforms[name];
        }
        logLine("Uniforms created");
    }

    // The order matters in several places: stages are compiled ahead before the program steps take
    // them, the default shader is compiled before its material, and the batch's lists are cleared
    // once the materials are done.
    void Renderer::createResources()
    {
        logLine("Initializing Vertex Layouts...");
        createVertexLayouts();

        using B = BuiltinShaders;
        const std::vector<ProgramStep>& steps = firstProgramSteps();
        const std::vector<ProgramStep>& rest = laterProgramSteps();
        // Every built-in stage is compiled ahead in parallel (or was, while the
        // window started); the steps below then take them in their order, with
        // their log lines.
        compileAhead();

        // A failed program leaves its field invalid and start-up goes on.
        for (const ProgramStep& step : steps)
        {
            logLine(step.logText);
            *step.field = compileProgram(*step.varying, *step.vertex, *step.fragment);
        }
        // Without it every caster draws with the alpha test.
        programs.shadowCasterOpaque = compileProgram(B::shadowCasterVarying, B::shadowCasterVertex,
                                                     B::shadowCasterOpaqueFragment);

        // The capture and the billboard light programs share the capture's vertex stage.
        const std::vector<std::uint8_t> captureVertex = compileStage('v', B::treeBillboardVertex, B::treeBillboardVarying);
        // Both programs are made from the same vertex bytes, but makeProgram creates a shader
        // object for each, so destroying one program does not touch the other.
        programs.treeCapture =
            makeProgram(captureVertex, compileStage('f', B::treeCaptureFragment, B::treeBillboardVarying));
        if (!gfx::isValid(programs.treeCapture))
            logLine("Terrain tree capture shader compilation failed", Debug::Error);
        logLine("Compiling terrain tree billboard light shader...");
        programs.treeBillboardLight =
            makeProgram(captureVertex, compileStage('f', B::treeBillboardLightFragment, B::treeBillboardVarying));

        for (const ProgramStep& step : rest)
        {
            if (step.logText)
                logLine(step.logText);
            // The stage bytes are kept in variables because the environment filter's key is
            // computed from the very bytes its program was made of.
            const std::vector<std::uint8_t> vertex = compileStage('v', *step.vertex, *step.varying);
            const std::vector<std::uint8_t> fragment = compileStage('f', *step.fragment, *step.varying);
            *step.field = makeProgram(vertex, fragment);
            if (step.failureText && !gfx::isValid(*step.field))
                logLine(step.failureText, Debug::Error);
            // The convolutions kept between runs are those of this very program.
            if (step.field == &programs.environmentFilter)
                Environment::filterProgramKey =
                    gfx::isValid(*step.field) ? Environment::programKey(vertex, fragment) : 0;
        }
        // An alias of programs.combine, not a second program. destroyResources has to clear this
        // entry before it destroys the variants.
        programs.combineVariants[0] = programs.combine;
        // If the plain combine program failed, the variants are left invalid without trying to
        // compile them.
        for (std::size_t i = 1; i < programs.combineVariants.size(); ++i)
            programs.combineVariants[i] =
                gfx::isValid(programs.combine)
                    ? compileProgram(B::fullscreenVarying, B::fullscreenVertex, B::combineFragmentVariants[i])
                    : gfx::ProgramHandle{};
        // The built-in stages are used up here, so their memory goes. Any compileStage call after
        // this compiles from scratch.
        compiledAhead.clear();

        // The deferred light shader.
        logLine("Compiling Light shader...");
        const std::string builtin = Engine::getSingleton()->builtinResourcesPath;
        // Has to be the same name as in builtinShaderStagesAhead; the path is part of the match in
        // compileShaderAhead, so another spelling would compile the stages again.
        const std::string lightShaderName = "Shaders/StandardDeferredLight.shader";
        const std::string lightShaderPath = builtin + lightShaderName;
        logLine("Original shader path: " + lightShaderPath);
        // Used for the log line alone; the load below takes the folder and name as they are.
        std::string normalized = lightShaderPath;
        std::replace(normalized.begin(), normalized.end(), '\\', '/');
        logLine("Normalized shader path: " + normalized);
        // A failure in this block is logged and leaves the light programs not yet read invalid,
        // while the rest of createResources continues.
        try
        {
            logLine("Loading shader...");
            deferredLightShader = Shader::load(builtin, lightShaderName);
            if (deferredLightShader)
            {
                logLine("Shader loaded successfully. Compiling...");
                compileShaderAhead(deferredLightShader, "");
                logLine("Shader compiled successfully. Checking pass count...");
                if (deferredLightShader->passes.empty())
                    logLine("Shader has no valid passes.", Debug::Error);
                else
                {
                    logLine("Shader has valid passes. Retrieving program handle...");
                    // The first pass's program of a define set; invalid when it did not compile.
                    const auto firstPassProgram = [](const std::string& defines) {
                        // Reads passes[0], so it may be called only after the check for empty
                        // passes above. The shader pointer is a static member and needs no
                        // capture.
                        const Shader::PassProgram* program =
                            DrawSubmission::findVariant(deferredLightShader->passes[0], defines);
                        return program ? gfx::ProgramHandle{program->program} : gfx::ProgramHandle{};
                    };
                    programs.deferredLight = firstPassProgram("");
                    for (int maps = 0; maps < int(programs.deferredLightByMaps.size()); ++maps)
                    {
                        // The same string is used to compile and to find the variant. The lookup
                        // comes after compiling, since the program does not exist before.
                        const std::string defines = deferredLightDefines(maps);
                        compileShaderAhead(deferredLightShader, defines);
                        programs.deferredLightByMaps[std::size_t(maps)] = firstPassProgram(defines);
                    }
                    logLine("Program handle retrieved successfully.");
                }
            }
            else
                logLine("Failed to load shader.", Debug::Error);
        }
        catch (const std::exception& e)
        {
            logLine(std::string("Exception during shader compilation: ") + e.what(), Debug::Error);
        }
        catch (...)
        {
            logLine("Unknown error during shader compilation.", Debug::Error);
        }

        createUniforms();

        // Only a running game draws its cameras into this buffer, which drawGameWindow then shows.
        // resize makes it anew only if it exists, so it is not created there by accident.
        if (Engine::getSingleton()->isRuntime)
        {
            logLine("Creating back buffer for runtime mode");
            createBackBuffer(std::uint32_t(std::max(0, width)), std::uint32_t(std::max(0, height)));
        }

        logLine("Creating default shader and material");
        defaultShader = Shader::create("system/shaders/", "DefaultShader");
        if (!defaultShader->isLoaded())
            defaultShader->loadFromSource(BuiltinShaders::defaultShaderText);
        // Compiled before the default material is made from it. The batch supplies the stages if
        // it was able to compile them.
        compileShaderAhead(defaultShader, "");
        defaultShader->setPersistent(true);

        // The materials' variants from the batch as well.
        const auto compile = Material::compileShader;
        // Puts the hook back on every way out of this function, including an exception from a
        // material. It holds a reference to the local above, which is declared earlier and so
        // outlives it.
        struct Restore
        {
            const decltype(Material::compileShader)& saved;
            ~Restore() { Material::compileShader = saved; }
        } restore{compile};
        // With no hook set, materials compile nothing through it, and that is left so.
        if (compile)
            Material::compileShader = compileShaderAhead;
        defaultMaterial = makeBuiltinMaterial("system/materials/1/", defaultShader);
        Shader* deferred = Shader::load(builtin, "Shaders/StandardDeferred.shader");
        // Uses a folder of its own, as both materials have the same name. shutdown repeats these
        // locations to find them in the cache.
        defaultDeferredMaterial = makeBuiltinMaterial("system/materials/2/", deferred);
        shaderStagesAhead.clear();
        shaderTextsAhead.clear();
        // Gives a material the colour and depth of the camera's scene target. On false both
        // outputs are left untouched, so the caller must not read them.
        Material::renderHooks.cameraSceneTargets = [](RenderCamera* renderCamera, gfx::TextureHandle& color,
                                                      gfx::TextureHandle& depth) {
            Camera* camera = renderCamera ? renderCamera->asCamera() : nullptr;
            if (!camera || !camera->sceneTarget || !camera->sceneTarget->isValid())
                return false;
            color = camera->sceneTarget->color;
            depth = camera->sceneTarget->depth;
            return true;
        };
        Material::renderHooks.bindEnvironment = [](bool terrainVariant) {
            Environment::bindEnvironment(terrainVariant);
        };

        logLine("Renderer::createResources - Completed");
    }

    // A count of 2 gives "LIGHT_SHADOW_MAPS=2;", and 7 is held to 4. The text doubles as the
    // variant's lookup key, so a change in its form must go through this function and nowhere
    // else.
    std::string Renderer::deferredLightDefines(int shadowMaps)
    {
        return "LIGHT_SHADOW_MAPS=" + std::to_string(std::clamp(shadowMaps, 0, 4)) + ";";
    }

    // Counts outside the array are held to its ends. If that variant did not compile, the program
    // without defines is returned, which may itself be invalid.
    gfx::ProgramHandle Renderer::deferredLightProgram(int shadowMaps)
    {
        const gfx::ProgramHandle variant =
            programs.deferredLightByMaps[std::size_t(std::clamp(shadowMaps, 0, int(programs.deferredLightByMaps.size()) - 1))];
        return gfx::isValid(variant) ? variant : programs.deferredLight;
    }

    void Renderer::createBackBuffer(std::uint32_t w, std::uint32_t h)
    {
        // The old frame buffer is destroyed first, as its handle is about to be overwritten.
        destroyBackBuffer();
        // A minimised window of 0x0 gives an 8x8 buffer, so the textures have a valid size, and
        // the upper limit of 16384 fits the 16-bit fields.
        backBuffer.width = std::uint16_t(std::clamp<std::uint32_t>(w, 8, 16384));
        backBuffer.height = std::uint16_t(std::clamp<std::uint32_t>(h, 8, 16384));
        // Made without data it reads as zero: transparent, so the window's clear
        // shows until a camera fills it.
        gfx::TextureHandle textures[2];
        textures[0] = gfx::createTexture2D(backBuffer.width, backBuffer.height, false, 1, gfx::TextureFormat::BGRA8,
                                           GFX_TEXTURE_RT | GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP);
        textures[1] = gfx::createTexture2D(backBuffer.width, backBuffer.height, false, 1, gfx::TextureFormat::D24S8,
                                           GFX_TEXTURE_RT);
        // The last argument gives both textures to the frame buffer, so destroying that is enough
        // and the colour handle must not be destroyed separately.
        backBuffer.frameBuffer = gfx::createFrameBuffer(2, textures, true);
        // Left invalid when the frame buffer could not be made; drawGameWindow then shows no
        // image.
        backBuffer.color = gfx::isValid(backBuffer.frameBuffer) ? textures[0] : gfx::TextureHandle{};
    }

    void Renderer::destroyBackBuffer()
    {
        destroyHandle(backBuffer.frameBuffer);
        backBuffer.color = {};
        backBuffer.width = backBuffer.height = 0;
    }

    // Sizes are stored even before the layer has started. The window surface is reset before the
    // back buffer and camera targets are made, and components are told last, when the new size is
    // in place everywhere.
    void Renderer::resize(std::uint32_t w, std::uint32_t h)
    {
        width = std::int32_t(w);
        height = std::int32_t(h);
        // Falls back to the global settings, since projectSettings stays null when init ran
        // without an assets folder.
        const bool vSync = projectSettings ? projectSettings->vSync : ProjectSettings::global().vSync;
        if (libraryStarted)
            gfx::reset(w, h, GFX_RESET_MAXANISOTROPY | (vSync ? GFX_RESET_VSYNC : 0u));
        if (gfx::isValid(backBuffer.frameBuffer))
            createBackBuffer(w, h);
        if (Engine::getSingleton()->isRuntime)
            recreateCameraTargets();
        // A copy of the list, so a component that adds or removes objects in its handler does not
        // disturb the loop.
        const std::vector<GameObject*> objects = Engine::getSingleton()->getGameObjects();
        for (GameObject* object : objects)
            for (Component* component : object->getComponents())
                component->onScreenResized(int(w), int(h));
    }

    void Renderer::recreateCameraTargets()
    {
        const bool runtime = Engine::getSingleton()->isRuntime;
        for (RenderCamera* camera : cameras)
        {
            if (!camera->isAutoRender() || !camera->isActiveCamera())
                continue;
            // In a running game the editor camera does not render, so it gets no targets.
            if (runtime && camera->isEditorCamera())
                continue;
            camera->createHdrTargets();
            // Outside a running game the first matching camera is enough, as renderCameras draws a
            // single one there too.
            if (!runtime)
                break;
        }
    }

    // Needs the layer still running. The deferred light programs are absent because the shader
    // asset owns them.
    void Renderer::destroyResources()
    {
        destroyBackBuffer();
        for (gfx::ProgramHandle* program :
             {&programs.shadowCaster, &programs.shadowCasterOpaque, &programs.renderable, &programs.simple,
              &programs.simpleTexture, &programs.treeCapture, &programs.treeBillboard, &programs.treeBillboardLight,
              &programs.billboard, &programs.combine, &programs.final, &programs.backBuffer, &programs.fxaa,
              &programs.skybox})
            destroyHandle(*program);
        // Drops the alias of programs.combine, which the loop above has just destroyed. Without
        // this line the loop below would destroy the same handle a second time.
        programs.combineVariants[0] = {};
        for (gfx::ProgramHandle& program : programs.combineVariants)
            destroyHandle(program);
        Environment::releaseEnvironment();
        CameraPipeline::releaseAllBloomTargets();
        destroyHandle(gi.irradianceMap);
        destroyHandle(gi.prefilteredMap);
        destroyHandle(gi.brdfLut);
        for (gfx::ProgramHandle* program :
             {&programs.environmentFilter, &programs.reflection, &programs.bloom, &programs.presentation})
            destroyHandle(*program);
        Environment::filterProgramKey = 0;
    }

    // The order is what makes this work: assets go while the layer can still free their GPU
    // objects, ImGui's back end closes before the layer it draws with, and the handle tables are
    // cleared after it.
    void Renderer::shutdown()
    {
        TargetMemory::release();
        // The built-in assets belong to the asset cache; those still registered
        // (the shutdown's asset unload did not run) go now, the rest were deleted.
        releaseBuiltinAsset(nullTexture, "system/", "NullTexture");
        releaseBuiltinAsset(nullCubemap, "system/", "NullCubemap");
        // The materials go before the default shader they were made with.
        releaseBuiltinAsset(defaultMaterial, "system/materials/1/", "DefaultMaterial");
        releaseBuiltinAsset(defaultDeferredMaterial, "system/materials/2/", "DefaultMaterial");
        Texture::frameSubmitter = nullptr;
        // The other shaders are unloaded with the assets.
        releaseBuiltinAsset(defaultShader, "system/shaders/", "DefaultShader");
        deferredLightShader = nullptr;
        // Cleared without destroying, since these are copies of handles that belong to the shader
        // asset.
        programs.deferredLight = {};
        programs.deferredLightByMaps.fill({});

        initialized = false;

        if (window && ImGui::GetCurrentContext())
        {
            ImGuiIO& io = ImGui::GetIO();
            // The renderer layer's backend keeps its state to itself (no user data); left alive,
            // its program and font handles would name other resources after the next start.
            ImGui_ImplGfx_Shutdown();
            io.BackendRendererName = nullptr;
            io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
            // The platform back end is closed only if it was started, which is not so when init
            // returned early.
            if (io.BackendPlatformUserData)
                ImGui_ImplSDL2_Shutdown();
        }

        if (libraryStarted)
        {
            destroyResources();
            for (const char* name :
                 {"u_cloudShadowParams", "u_cloudShadowWind", "u_bloomParams", "u_bloomPass", "u_bloomMap", "u_brdfMap",
                  "u_brdfCache", "u_prefilteredMap", "u_irradianceMap", "u_terrainEnvironmentCache",
                  "u_environmentCache", "u_cubeFace", "u_ssrParams", "u_ssaoParams", "u_presentation", "u_colorGrade",
                  "u_cloudLayer", "u_decalBoundaryTree", "u_decalBoundaryCount"})
            {
                auto it = uniforms.find(name);
                if (it != uniforms.end())
                    destroyHandle(it->second);
            }
            // The layer is closed after the programs and targets were destroyed; their handles
            // mean nothing from here on.
            gfx::shutdown();
            // This thread also does the render thread's work, so it keeps running frames until the
            // layer reports that its context is gone.
            while (gfx::renderFrame(-1) != gfx::RenderFrame::NoContext)
            {
            }
            libraryStarted = false;
        }
        uniforms.clear();
        for (gfx::UniformHandle& handle : uniformTable)
            handle = {};
        occlusionBuffer.reset();
        // Outside the block above, because threads may have been started by prepareResources even
        // if the layer did not come up.
        dropPreparedResources();
        projectSettings = nullptr;
        window = nullptr;
        nativeContext = nullptr;

        uiCallback = nullptr;
        renderCallbacks.clear();
        // The cameras belong to others; only the list of pointers is emptied.
        cameras.clear();
    }

    // ---- Frame

    std::uint32_t Renderer::packColor(const glm::vec4& color)
    {
        // Clamps and then cuts off the fraction, so 0.5 gives 127. The colour (1, 0.5, 0, 1) packs
        // to 0xFF7F00FF, red in the highest byte and alpha in the lowest.
        auto channel = [](float value) { return std::uint32_t(std::clamp(value, 0.0f, 1.0f) * 255.0f); };
        return (channel(color.r) << 24) | (channel(color.g) << 16) | (channel(color.b) << 8) | channel(color.a);
    }

    void Renderer::sortCameras()
    {
        // Cameras with a lower depth come first and get the earlier views. The sort is not stable,
        // so cameras of equal depth have no guaranteed order between them.
        std::sort(cameras.begin(), cameras.end(),
                  [](const RenderCamera* a, const RenderCamera* b) { return a->getDepth() < b->getDepth(); });
    }

    void Renderer::beginPassFrame()
    {
        // One camera with occlusion culling is enough. Entries without a Camera component behind
        // them are passed over.
        const bool culls = std::any_of(cameras.begin(), cameras.end(), [](RenderCamera* camera) {
            const Camera* component = camera ? camera->asCamera() : nullptr;
            return component && component->occlusionCulling;
        });
        // Switching culling on or off makes results kept under the other setting outdated, so the
        // revision moves on.
        if (culls != occlusionCullingInUse)
        {
            occlusionCullingInUse = culls;
            ++keptRevision;
        }
        // Counts frames and skips 0 when it wraps: after 0xFFFFFFFF comes 0, which is raised to 1.
        // So the frame number set here is never 0.
        static std::uint32_t passFrames = 0;
        if (++passFrames == 0)
            ++passFrames;
        passFrame = passFrames;

        // What kept results were made from. Equality is compared member by member, so a dependency
        // added as a new member is checked without further code.
        struct KeptKey
        {
            std::uint64_t content = 0;
            std::uint64_t programs = 0;
            const void* shader = nullptr;
            const void* material = nullptr;
            const void* nullTexture = nullptr;
            std::uint16_t casterProgram = 0;
            bool runtime = false;
            bool operator==(const KeptKey&) const = default;
        };
        static KeptKey last;
        const KeptKey now{Asset::contentRevision(), Shader::programsRevision(), defaultShader, defaultMaterial,
                          nullTexture, programs.shadowCaster.idx, Engine::getSingleton()->isRuntime};
        // The first call raises the revision whatever the key holds, so 0 continues to mean that
        // no frame has begun.
        if (keptRevision == 0 || !(now == last))
        {
            last = now;
            ++keptRevision;
        }
    }

    void Renderer::renderCameras() { renderCameras(cameras); }

    namespace
    {
        // Whether the camera is still in the renderer's list.
        bool registered(const RenderCamera* camera)
        {
            // Compares addresses and does not look into the camera, so it may be asked about a
            // camera that has since been destroyed. Callers therefore test this before they call
            // anything on the pointer.
            return std::find(Renderer::cameras.begin(), Renderer::cameras.end(), camera) != Renderer::cameras.end();
        }
    }

    // Uses the choice renderCameras makes, without rendering. Comparing with runtime picks game
    // cameras while the game runs (false != true) and editor cameras otherwise (true != false).
    bool Renderer::anyCameraRenders(const std::vector<RenderCamera*>& frameCameras)
    {
        const bool runtime = Engine::getSingleton()->isRuntime;
        for (RenderCamera* camera : frameCameras)
            if (registered(camera) && camera->isAutoRender() && camera->isEditorCamera() != runtime)
                return true;
        return false;
    }

    bool Renderer::renderCameras(const std::vector<RenderCamera*>& frameCameras)
    {
        const bool runtime = Engine::getSingleton()->isRuntime;
        // The first view of the next camera. In a running game it moves by viewsPerCamera each
        // time, so the third camera starts at twice that number.
        int viewBase = 0;
        bool rendered = false;
        // A copy: a camera's frame may add or remove cameras.
        const std::vector<RenderCamera*> list = frameCameras;
        for (RenderCamera* camera : list)
        {
            // Asked again for each camera just before its turn, because an earlier camera's frame
            // may have removed it.
            if (!registered(camera) || !camera->isAutoRender())
                continue;
            if (runtime)
            {
                if (camera->isEditorCamera())
                    continue;
                // Every camera gets its block; one past the budget skips itself with a warning.
                camera->renderFrame(viewBase);
                viewBase += viewsPerCamera;
                rendered = true;
            }
            else if (camera->isEditorCamera())
            {
                // Outside a running game the first editor camera takes the views from 0 and ends
                // the loop, so others after it are not drawn.
                camera->renderFrame(0);
                return true;
            }
        }
        return rendered;
    }

    namespace
    {
        void updateObject(GameObject* object)
        {
            // Both tests are cheap and spare the walk over the components of objects that have
            // nothing to update.
            if (!object->getActive() || !object->hasUpdatingComponents())
                return;
            for (Component* component : object->getComponents())
                if (!component->isUiComponent() && component->getEnabled())
                    component->onUpdate(Time::deltaTime);
        }
    }

    void Renderer::updateComponents(const std::vector<GameObject*>& objects)
    {
        for (GameObject* object : objects)
            updateObject(object);
    }

    // Walks a kept list of the objects that need updates instead of asking all of them each frame.
    // The order is that of the object list, the same as in the simpler overload.
    void Renderer::updateComponents(const std::vector<GameObject*>& objects, std::uint64_t revision)
    {
        // The places in `objects` of those with updating components.
        static std::vector<std::uint32_t> updating;
        static std::uint64_t listRevision = 0, updatingRevision = 0;
        static std::size_t listSize = 0;
        static bool kept = false;
        // The list is rebuilt when it was not built yet, when the object list changed in revision
        // or length, or when some object gained or lost updating components. Otherwise the kept
        // places are still right.
        if (!kept || listRevision != revision || listSize != objects.size() ||
            updatingRevision != GameObject::getUpdatingRevision())
        {
            updating.clear();
            for (std::size_t i = 0; i < objects.size(); ++i)
                if (objects[i]->hasUpdatingComponents())
                    updating.push_back(std::uint32_t(i));
            kept = true;
            listRevision = revision;
            listSize = objects.size();
            updatingRevision = GameObject::getUpdatingRevision();
        }
        // renderFrame does not run again inside itself, so nothing changes `updating` meanwhile.
        const std::uint64_t before = GameObject::getUpdatingRevision();
        // With places 2, 5 and 9 kept, if object 5 gives object 7 its first updating component,
        // the loop goes over to asking objects 6 onwards. Object 7 is then updated in this same
        // frame and 9 is not missed. The changed revision makes the next call rebuild the list.
        for (std::uint32_t place : updating)
        {
            updateObject(objects[place]);
            // An update that gave or took updating components: the objects after it are all asked.
            if (GameObject::getUpdatingRevision() != before)
            {
                for (std::size_t i = std::size_t(place) + 1; i < objects.size(); ++i)
                    updateObject(objects[i]);
                return;
            }
        }
    }

    // The registered canvases serve only as a test for having something to draw; the drawer works
    // from the objects it is given.
    void Renderer::renderCanvases(const std::vector<GameObject*>& objects, glm::vec2 sizeCorrection)
    {
        if (canvasDrawer && !canvases.empty())
            canvasDrawer->renderCanvases(objects, sizeCorrection);
    }

    void Renderer::drawGameWindow()
    {
        // Three style values are pushed here, and the count popped at the end has to match.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(float(width), float(height)), ImGuiCond_Always);
        bool open = true;
        // The window is a bare full-size surface: it cannot be moved or focused and takes no mouse
        // input, so it does not stand in the way of what lies over it.
        const ImGuiWindowFlags flags =
            ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
            ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoFocusOnAppearing |
            ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
        ImGui::Begin("BackbufferOutput", &open, flags);
        // The vertical texture coordinates run from 1 to 0, which turns the image the right way
        // up, as an OpenGL render target has its first row at the bottom.
        if (gfx::isValid(backBuffer.color))
            ImGui::Image(ImGui_ImplGfx_TextureId(backBuffer.color), ImVec2(float(width), float(height)), ImVec2(0, 1),
                         ImVec2(1, 0), ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
        renderCanvases(Engine::getSingleton()->getGameObjects(), glm::vec2(0.0f));
        // Drawing the image moved the cursor below it; this puts the script's OnGUI output at the
        // top left again.
        ImGui::SetCursorPos(ImVec2(0.0f, 0.0f));
        RuntimeServices::get().callFunction("OnGUI", "");
        ImGui::End();
        ImGui::PopStyleVar(3);
    }

    void Renderer::renderFrame()
    {
        // Also returns when the layer has not started, so a frame may be asked for before init or
        // after shutdown.
        if (rendering || !libraryStarted)
            return;
        rendering = true;
        // The targets a scene opened in this frame makes take the rest of the memory made resident ahead.
        TargetMemory::release();
        // Runs on an exception as well, so a failed frame does not block all later ones. On the
        // normal way endPassFrame is called twice, below and here, so it has to bear being
        // repeated.
        struct Guard
        {
            ~Guard()
            {
                Renderer::rendering = false;
                Renderer::endPassFrame();
            }
        } guard;
        // Billboards drawn outside any camera pass last one frame.
        forgetCameraBillboards(nullptr);

        if (gi.dirty)
        {
            // Cleared before the update, so a request raised while it runs is kept for the next
            // frame. With realtime lighting off the request is simply dropped.
            gi.dirty = false;
            if (gi.realtimeEnabled)
                Environment::updateRealtimeGI();
        }

        stats.frame = FrameStats{};
        CameraPipeline::beginRendererFrame();
        PassUniforms::beginPassEpoch();
        clearBillboards();
        Camera::updateDynamicResolution();

        // The copy and its revision are read together, because updateComponents uses the revision
        // to tell whether its kept places fit this very list.
        const std::vector<GameObject*> objects = Engine::getSingleton()->getGameObjects();
        const std::uint64_t objectsRevision = Engine::getSingleton()->getGameObjectsRevision();
        // Sorted before the copy below is taken, so the frame's cameras are already in drawing
        // order.
        sortCameras();
        // The cameras of this frame: those a callback adds (a scene opened from
        // the interface) render from the next frame, with that frame's preparation.
        const std::vector<RenderCamera*> frameCameras = cameras;

        gfx::setViewClear(backBufferView, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL, packColor(clearColor),
                          1.0f, 0);
        gfx::setViewRect(backBufferView, 0, 0, std::uint16_t(std::max(0, width)), std::uint16_t(std::max(0, height)));
        // An invalid handle selects the window's own surface instead of an off-screen target.
        gfx::setViewFrameBuffer(backBufferView, gfx::FrameBufferHandle{});

        // The renderer and platform back ends begin their frames before ImGui::NewFrame, which
        // reads the size, time and input they set.
        ImGui_ImplGfx_NewFrame();
        // The platform back end's size, time and cursor; the buttons and pointer of the events handed out.
        UiInput::main().beginFrame(ImGui::GetIO(), [] { ImGui_ImplSDL2_NewFrame(); });
        keepDoubleClicksAtLowFrameRates(ImGui::GetIO());
        ImGui::NewFrame();

        callUICallback();
        // Touched after the interface: a frame the interface submits meanwhile
        // (a texture loaded or freed, a scene opened) leaves the window as it is
        // rather than clearing and presenting it half drawn.
        gfx::touch(backBufferView);

        const bool runtime = Engine::getSingleton()->isRuntime;
        // An editor camera in the list keeps the game window away. With no cameras at all the test
        // is true, so canvases and OnGUI still appear.
        if (runtime && std::none_of(cameras.begin(), cameras.end(),
                                    [](const RenderCamera* camera) { return camera->isEditorCamera(); }))
            drawGameWindow();

        ImGui::Render();
        ImDrawData* drawData = ImGui::GetDrawData();
        if (drawData && drawData->Valid)
            ImGui_ImplGfx_RenderDrawData(drawData);

        // Begun after the interface, so changes the interface made to content or settings are
        // already part of this frame's revision.
        beginPassFrame();
        // The point and spot maps serve the cameras only: those of this frame and those the interface drew (a
        // camera viewport shown while the scene view is not).
        const bool camerasRender = anyCameraRenders(frameCameras);
        if (camerasRender || CameraPipeline::framesRecorded() > 0)
            renderPointAndSpotLightShadows();
        if (camerasRender)
            renderCameras(frameCameras);
        // Ends the passes before components update; what they change in onUpdate shows in the next
        // frame.
        endPassFrame();
        updateComponents(objects, objectsRevision);

        // Run after the updates and before the frame is submitted. The loop walks the list itself,
        // so such a callback must not add or remove post-render callbacks.
        for (const PostRenderCallback& callback : postRenderCallbacks)
            if (callback.function)
                Debug::runFrameStep("An after-frame step", callback.function);

        endFrame();
        // Copied after endFrame so that the counters are those of the whole frame.
        stats.lastFrame = stats.frame;
    }

    // Ends renderFrame, and is also what texture code calls through Texture::frameSubmitter, so it
    // can run in the middle of a frame and must not assume that one is complete.
    void Renderer::endFrame()
    {
        if (libraryStarted)
            stats.frameNumber = gfx::frame(false);
        // Messages queued by the screenshot callback are logged here, on the calling thread.
        // Searching backwards from position 0 tests for the prefix alone, which saveScreenshot
        // writes on failure.
        for (const std::string& message : diagnosticCallback.takeMessages())
            Debug::log(message, message.rfind("[Screenshot] FAILED:", 0) == 0 ? Debug::Error : Debug::Info, true);
    }

    // ---- Callbacks

    namespace
    {
        // Grows with every setUICallback, so a call can tell whether its callback was replaced.
        std::uint64_t uiCallbackVersion = 0;
    }

    void Renderer::setUICallback(std::function<void()> callback)
    {
        uiCallback = std::move(callback);
        // Raised even when the new callback is empty, so clearing the callback from inside its own
        // call also counts as replacing it.
        ++uiCallbackVersion;
    }

    void Renderer::callUICallback()
    {
        if (!uiCallback)
            return;
        // The running callback is held here, so it and its captures outlive a
        // replacement from inside its own call; it is put back unless replaced.
        std::function<void()> running = std::move(uiCallback);
        // A moved-from std::function has no defined content, so it is emptied explicitly. A nested
        // call then finds nothing to run.
        uiCallback = nullptr;
        const std::uint64_t version = uiCallbackVersion;
        ImGuiContext* context = ImGui::GetCurrentContext();
        const int fonts = context ? context->FontStack.Size : 0;
        // Repairs ImGui's stacks only when the callback was interrupted and the context is still
        // the one it began with; otherwise the font count taken above would belong to another
        // context.
        if (!Debug::runFrameStep("The interface frame", running) && context == ImGui::GetCurrentContext() && context)
        {
            // The fonts, windows, ids and styles the interrupted drawing left open are closed, so the frame still
            // renders (fonts first: closing a window checks them).
            while (context->FontStack.Size > fonts)
                ImGui::PopFont();
            ImGui::ErrorCheckEndFrameRecover(nullptr);
        }
        // An unchanged version means nobody set a callback meanwhile, so the old one returns to
        // its place. Otherwise it is destroyed here, after its call has ended.
        if (uiCallbackVersion == version)
            uiCallback = std::move(running);
    }

    std::string Renderer::addRenderCallback(RenderCallbackFunction function, int order)
    {
        RenderCallback entry;
        entry.function = std::move(function);
        entry.order = order;
        entry.id = generateUUID();
        // Copied before the entry is moved into the list, since the move may leave its id empty.
        const std::string id = entry.id;
        renderCallbacks.push_back(std::move(entry));
        // The stable sort keeps callbacks of equal order in the sequence they were added: with
        // orders 0 and 10 present, a new 0 goes between them.
        std::stable_sort(renderCallbacks.begin(), renderCallbacks.end(),
                         [](const RenderCallback& a, const RenderCallback& b) { return a.order < b.order; });
        return id;
    }

    void Renderer::removeRenderCallback(const std::string& id)
    {
        auto it = std::find_if(renderCallbacks.begin(), renderCallbacks.end(),
                               [&](const RenderCallback& entry) { return entry.id == id; });
        // An unknown id is ignored, so removing the same callback twice does no harm.
        if (it != renderCallbacks.end())
            renderCallbacks.erase(it);
    }

    // These callbacks have no order number and run in the sequence they were added. The returned
    // id is what removePostRenderCallback needs.
    std::string Renderer::addPostRenderCallback(std::function<void()> function)
    {
        PostRenderCallback entry;
        entry.function = std::move(function);
        entry.id = generateUUID();
        postRenderCallbacks.push_back(entry);
        return entry.id;
    }

    void Renderer::removePostRenderCallback(const std::string& id)
    {
        auto it = std::find_if(postRenderCallbacks.begin(), postRenderCallbacks.end(),
                               [&](const PostRenderCallback& entry) { return entry.id == id; });
        if (it != postRenderCallbacks.end())
            postRenderCallbacks.erase(it);
    }

    void Renderer::clearBillboards()
    {
        billboards.clear();
    }

    void Renderer::beginCameraBillboards(const RenderCamera* camera)
    {
        // Drops what the camera's previous pass left, so drawing it twice in a frame does not
        // double its billboards. It comes before the assignment because it also clears
        // billboardCamera when that is this camera.
        forgetCameraBillboards(camera);
        billboardCamera = camera;
    }

    void Renderer::endCameraBillboards()
    {
        billboardCamera = nullptr;
    }

    // Removes the records that refer to this transform. The pointer is compared and not followed,
    // so a transform may call this from its own destruction.
    void Renderer::forgetBillboards(const Transform* owner)
    {
        // The flag is tested first: once it is set, not even empty() may be asked of the list.
        if (billboardsGone || billboards.empty())
            return;
        std::erase_if(billboards, [owner](const BillboardRecord& record) { return record.transform == owner; });
    }

    void Renderer::forgetCameraBillboards(const RenderCamera* camera)
    {
        if (billboardsGone || billboards.empty())
            return;
        // A null camera removes the records made outside any camera pass, which is how renderFrame
        // uses it.
        std::erase_if(billboards, [camera](const BillboardRecord& record) { return record.camera == camera; });
        if (billboardCamera == camera)
            billboardCamera = nullptr;
    }

    // ---- Registration

    void Renderer::addRenderable(Renderable* renderable)
    {
        renderables.add(renderable);
    }

    void Renderer::removeRenderable(Renderable* renderable)
    {
        renderables.remove(renderable);
    }
}
