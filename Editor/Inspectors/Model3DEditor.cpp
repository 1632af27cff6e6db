// The model inspector's import settings: a record per selected model read
// from (and first made in) the library folder, rows that edit the records in
// memory, and "Apply", which saves them and imports the models again.

#include "Inspectors/Model3DEditor.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include <imgui.h>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Import/ModelImporter.h"
#include "Inspectors/ComponentEditor.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/StaticBatching.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Windows/AssetsImport.h"

namespace GX
{
    int Model3DEditor::lodLevel = 0;
    glm::vec2 Model3DEditor::lastPreviewSize = glm::vec2(0.0f);

    namespace
    {
        bool isPrefabPath(const std::string& path)
        {
            // Lower-cased first, so "Tree.PREFAB" counts as a prefab too. The lambda takes
            // unsigned char because std::tolower is undefined for negative char values.
            std::string extension = IO::getFileExtension(path);
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            return extension == "prefab";
        }

        // The record of a model: its meta file (made with the defaults, and its folders, when missing) read.
        std::unique_ptr<ModelImportSettings> metaOf(const std::string& model)
        {
            auto record = std::make_unique<ModelImportSettings>();
            const std::string file = ModelImportSettings::metaPath(model);
            // Without a meta path there is nothing to read or create, so the record goes back with
            // its default settings.
            if (file.empty())
            {
                record->path = file;
                return record;
            }
            const std::string folder = IO::getFilePath(file);
            // The folder has to exist before the save below can create the file in it.
            if (!folder.empty() && !IO::isDirectory(folder))
                IO::createDir(folder, true);
            if (!IO::fileExists(file))
                record->save(file);
            record->load(file);
            return record;
        }
    }

    Model3DEditor::Model3DEditor() { setName("Model3DEditor"); }

    Model3DEditor::~Model3DEditor()
    {
        // The target is an owning raw pointer, so it has to be deleted by hand, as do the frame
        // buffers behind destroyPreviewBuffers.
        delete previewTarget;
        previewTarget = nullptr;
        destroyPreviewBuffers();
        metas.clear();
        prefabContents.clear();
        previewEntries.clear();
    }

    void Model3DEditor::update()
    {
        if (prefabContents.empty())
        {
            PropertyEditor::update();
            return;
        }
        if (previewEntries.empty())
        {
            updatePrefabContents();
            return;
        }
        // ImGui takes a child height of 0 as "fill the remaining space", so the height is kept at
        // 1 or more. With 500 pixels left the outline gets 200.
        const float height = std::max(1.0f, ImGui::GetContentRegionAvail().y * 0.4f);
        ImGui::BeginChild("PrefabContents", ImVec2(0.0f, height), false);
        updatePrefabContents();
        ImGui::EndChild();
        PropertyEditor::update();
    }

    void Model3DEditor::updateEditor()
    {
        if (previewTarget)
            createPreviewTargets(float(previewTarget->width), float(previewTarget->height));
        // The paths are captured by value, so the queued init does not depend on what `files`
        // holds by then.
        queueRebuild(*this, [paths = files](PropertyEditor& editor) { static_cast<Model3DEditor&>(editor).init(paths); });
    }

    void Model3DEditor::init(std::vector<std::string> paths)
    {
        lodLevel = 0;
        files = std::move(paths);
        prefabContents.clear();
        metas.clear();
        // Forgotten before new rows are built, so no handler reaches a row of an earlier build.
        // When the first file is a prefab they stay null, which is why their users test them.
        applyRow = maxSmoothingAngleRow = lodLevelsRow = lodErrorRow = preserveTopologyRow = nullptr;

        for (const std::string& path : files)
            if (isPrefabPath(path))
                prefabContents.push_back(buildPrefabContents(path));
        // Prefabs get no record, so positions in `metas` and `files` can differ: for a.fbx,
        // b.prefab, c.fbx the record of c.fbx is metas[1] while its path is files[2]. Match them
        // by path, not by index.
        for (const std::string& path : files)
            if (!isPrefabPath(path))
                metas.push_back(metaOf(path));

        if (files.empty())
            return;
        // The first file decides for a mixed selection: with a model in front, the import rows
        // appear and edit the records of the other models too.
        const bool firstIsPrefab = isPrefabPath(files.front());
        if (!firstIsPrefab)
            addImportRows();
        setUpInspectorPreview(files.front(), firstIsPrefab);
    }

    void Model3DEditor::showApply()
    {
        if (applyRow)
            applyRow->visible = true;
    }

    void Model3DEditor::addImportRows()
    {
        // The rows start from the first model's settings. Models that differ keep their own values
        // until a row is changed, and then just that field is made equal.
        const SModel3DMeta shown = ModelImportSettings::forModel(files.front()).settings;

        // A row of kind R whose change writes the value into every record's `field` and shows "Apply".
        auto addRow = [this](auto* row, auto field, Property* group = nullptr) {
            // `field` is a pointer to a member of SModel3DMeta, so one generic handler serves
            // bool, int and float rows. The row is returned so that the caller can set limits or
            // keep it.
            row->setOnChange([this, field](Property*, auto value) {
                for (auto& record : metas)
                    record->settings.*field = value;
                showApply();
            });
            if (group)
                group->addChild(row);
            else
                addProperty(row);
            return row;
        };

        addRow(new PropFloat(this, "Scale factor", shown.scaleFactor), &SModel3DMeta::scaleFactor);
        addRow(new PropBool(this, "Optimize meshes", shown.optimizeMeshes), &SModel3DMeta::optimizeMeshes);
        addRow(new PropBool(this, "Generate lightmap UVs", shown.generateLightmapUVs), &SModel3DMeta::generateLightmapUVs);

        auto* normals = new PropComboBox(this, "Normals", {"Import", "Calculate"});
        normals->currentIndex = shown.calculateNormals ? 1 : 0;
        // Wired by hand because the combo box gives an index while the setting is a bool: 0 is
        // "Import", 1 is "Calculate". The angle row is created after this one, and is shown just
        // for "Calculate".
        normals->setOnChange([this](Property*, int index) {
            for (auto& record : metas)
                record->settings.calculateNormals = index != 0;
            if (maxSmoothingAngleRow)
                maxSmoothingAngleRow->visible = index != 0;
            showApply();
        });
        addProperty(normals);
        maxSmoothingAngleRow =
            addRow(new PropFloat(this, "Max smoothing angle", shown.maxSmoothingAngle), &SModel3DMeta::maxSmoothingAngle);
        maxSmoothingAngleRow->visible = shown.calculateNormals;

        auto* lod = new Property(this, "LOD");
        addProperty(lod);
        auto* generate = new PropBool(this, "Generate LOD", shown.generateLOD);
        generate->setOnChange([this](Property*, bool value) {
            for (auto& record : metas)
                record->settings.generateLOD = value;
            // Switching LOD off hides the rows but leaves their settings in the records, so
            // switching it on again brings the same values back.
            for (Property* row : {lodLevelsRow, lodErrorRow, preserveTopologyRow})
                if (row)
                    row->visible = value;
            showApply();
        });
        lod->addChild(generate);
        auto* levels = addRow(new PropInt(this, "LOD levels", shown.lodLevels), &SModel3DMeta::lodLevels, lod);
        levels->minValue = SModel3DMeta::minLodLevels;
        levels->maxValue = SModel3DMeta::maxLodLevels;
        auto* error = addRow(new PropFloat(this, "LOD error", shown.lodError), &SModel3DMeta::lodError, lod);
        error->minValue = 0.0f;
        error->maxValue = 1.0f;
        lodLevelsRow = levels;
        lodErrorRow = error;
        preserveTopologyRow = addRow(new PropBool(this, "Preserve mesh topology", shown.preserveMeshTopology),
                                     &SModel3DMeta::preserveMeshTopology, lod);
        for (Property* row : {lodLevelsRow, lodErrorRow, preserveTopologyRow})
            row->visible = shown.generateLOD;

        auto* apply = new PropButton(this, "", "Apply");
        apply->setOnClick([this](Property*) { onClickApply(); });
        // Hidden until showApply runs, so a freshly built inspector offers nothing to apply.
        apply->visible = false;
        addProperty(apply);
        applyRow = apply;
    }

    void Model3DEditor::onClickApply()
    {
        // Each meta file's bytes as they were, for a model whose import fails.
        std::map<std::string, std::optional<std::vector<unsigned char>>> previous;
        for (auto& record : metas)
        {
            // The bytes have to be read before save overwrites them. A file that could not be read
            // is kept as an empty optional.
            previous.emplace(record->path, IO::readFile(record->path));
            record->save();
        }
        // The records are saved before this call because reimportModel is handed paths, not
        // settings. The loop visits just the models that failed; the others keep their new meta
        // files.
        for (const std::string& model : reloadModel())
        {
            // The lookup relies on a record's path being the same string that metaPath gives for
            // its model.
            const auto it = previous.find(ModelImportSettings::metaPath(model));
            if (it == previous.end())
                continue;
            // An empty optional means there were no earlier bytes to put back, so the newly
            // written file is removed. A failed write is logged and the loop goes on with the next
            // model.
            if (!it->second)
                IO::deleteFile(it->first);
            else if (std::string error; !IO::writeFileAtomic(it->first, it->second->data(), it->second->size(), &error))
                Debug::logError(Debug::savingError(it->first, "asset meta file") + error);
        }
        // Comes after the restoring, since the queued init reads the records from disk again: a
        // failed model then shows its earlier settings instead of the rejected edits.
        updateEditor();
    }

    std::vector<std::string> Model3DEditor::reloadModel()
    {
        const Engine& engine = *Engine::getSingleton();
        // Reset first, so that a failed import or a prefab in front leaves no meshes of an earlier
        // run for the preview.
        reimportedEntries.clear();
        reimported = false;
        std::vector<std::string> failed;
        for (std::size_t i = 0; i < files.size(); ++i)
        {
            if (isPrefabPath(files[i]))
                continue;
            // Just the first file is previewed, so later models are imported without collecting
            // their mesh entries.
            if (i > 0)
            {
                if (!reimportModel(engine.assetsPath, engine.libraryPath, files[i]))
                    failed.push_back(files[i]);
                continue;
            }
            std::vector<ModelMeshEntry> entries;
            if (!reimportModel(engine.assetsPath, engine.libraryPath, files[i], &entries))
            {
                // The preview reads the meshes put back.
                failed.push_back(files[i]);
                continue;
            }
            for (const ModelMeshEntry& entry : entries)
                if (entry.mesh)
                    reimportedEntries.push_back({entry.mesh, entry.materials, entry.transform});
            // Set even when the import gave no usable mesh, so a finished import with an empty
            // list can be told from one that failed.
            reimported = true;
        }
        MainWindow::addDeferredAction([] { BatchedGeometry::getSingleton().rebuild(false); });
        return failed;
    }
}
