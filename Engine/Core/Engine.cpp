/*
 * Holds the root list of the object hierarchy, the opened zip archives and the resource paths.
 * Setting a path opens an archive when the folder is absent, and IO reaches the archives through
 * the lookup that the constructor installs. New objects start as roots; the flat object list is
 * rebuilt from the hierarchy only when it is marked dirty. The destructor detaches the lookup and
 * services, deletes the objects, then closes the archives.
 */
#include "Core/Engine.h"

#include <algorithm>
#include <deque>

#include <zip.h>

#include "Components/Transform.h"
#include "Core/Charset.h"
#include "Core/Debug.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Core/PlayerPrefs.h"
#include "Core/Services.h"

namespace GX
{
    Engine* Engine::getSingleton()
    {
        static Engine engine;
        return &engine;
    }

    Engine::Engine()
    {
        // The lambda captures this, so the destructor has to remove it before the archives go.
        IO::setArchiveLookup([this](const std::string& folder) { return getArchive(folder); });
    }

    Engine::~Engine()
    {
        IO::setArchiveLookup(nullptr);
        // At process exit the installed services may already be gone.
        Services::setScripting(nullptr);
        Services::setPhysics(nullptr);
        Services::setRenderer(nullptr);
        Services::setAnimation(nullptr);
        Services::setAssets(nullptr);
        clear();
        for (auto& entry : archives)
        {
            if (entry.second)
                zip_close(entry.second);
        }
        archives.clear();
    }

    // Rewrites the field to the archive form when its folder does not exist. With no folder
    // "Data/Assets/", the field becomes "Data/Assets.resources/" and openArchive looks for the
    // file "Data/Assets.resources". The field keeps the new value even when that archive does not
    // open.
    void Engine::useArchiveIfMissing(std::string& field)
    {
        if (field.empty() || IO::dirExists(field))
            return;
        std::string packed = field;
        if (!packed.empty() && packed.back() == '/')
            packed.pop_back();
        field = packed + ".resources/";
        openArchive(field);
    }

    void Engine::setAssetsPath(std::string path)
    {
        assetsPath = std::move(path);
        useArchiveIfMissing(assetsPath);
    }

    void Engine::setBuiltinResourcesPath(std::string path)
    {
        builtinResourcesPath = std::move(path);
        useArchiveIfMissing(builtinResourcesPath);
    }

    void Engine::setLibraryPath(std::string path)
    {
        libraryPath = std::move(path);
        useArchiveIfMissing(libraryPath);
        if (libraryPath.empty())
            return;
        // A damaged preferences file is reported and the store kept as it was.
        std::string prefsPath = PlayerPrefs::getFilePath();
        try
        {
            PlayerPrefs::getSingleton().load(prefsPath);
        }
        catch (const std::exception& e)
        {
            Debug::logError(Debug::loadingError(prefsPath, "player preferences") + e.what());
        }
    }

    // The archive is stored under the path as given, including a trailing slash; only the file
    // name on disk has it removed.
    void Engine::openArchive(std::string path)
    {
        Debug::log("Trying to open archive: " + path, Debug::Info, true);
        std::string file = path;
        if (!file.empty() && file.back() == '/')
            file.pop_back();
        if (!IO::fileExists(file))
        {
            Debug::log("File not found: " + file, Debug::Error, true);
            return;
        }
        Debug::log("File exists: " + file, Debug::Info, true);
        // count comes first because operator[] would insert a null entry for an unknown path.
        if (archives.count(path) && archives[path])
        {
            Debug::log("Archive already opened: " + path, Debug::Info, true);
            return;
        }
        Debug::log("Calling zip_open_z...", Debug::Info, true);
        std::string utf8 = Charset::convert(file.c_str(), Charset::activeCodePage(), Charset::CP_UTF8_);
        int errorCode = 0;
        zip_t* archive = zip_open(utf8.c_str(), 0, &errorCode);
        if (!archive)
        {
            // zip_open gives only a number, so a temporary zip_error_t is built to get its text.
            // The text is copied into a std::string before zip_error_fini, which may free it.
            zip_error_t error;
            zip_error_init_with_code(&error, errorCode);
            std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            Debug::log("Failed to open archive: " + text, Debug::Error, true);
            return;
        }
        archives[path] = archive;
        Debug::log("Archive successfully opened: " + path, Debug::Info, true);
    }

    // The path must equal the one given to openArchive: after opening "Data.resources/", a lookup
    // of "Data.resources" finds nothing. The handle stays owned by the engine, so callers must not
    // close it.
    zip_t* Engine::getArchive(std::string path)
    {
        auto it = archives.find(path);
        if (it == archives.end() || !it->second)
        {
            Debug::log("No archives opened by path \"" + path + "\"", Debug::Error, true);
            return nullptr;
        }
        return it->second;
    }

    GameObject* Engine::createGameObject() { return createGameObjectWithUniqueName(generateUUID()); }

    GameObject* Engine::createGameObjectWithUniqueName(std::string uniqueName)
    {
        GameObject* object = new GameObject();
        object->setUniqueName(std::move(uniqueName));
        object->createManagedObject();
        Transform* transform = new Transform();
        object->addComponent(transform);
        rootTransforms.push_back(transform);
        // The transform was just appended, so its index is known and the first getSiblingIndex
        // needs no search.
        transform->siblingHint = int(rootTransforms.size()) - 1;
        gameObjectsDirty = true;
        ++hierarchyVersion;
        return object;
    }

    // Returns the cache itself, which a later call may rebuild after a hierarchy change. Copy it
    // before running code that can create, move or delete objects.
    std::vector<GameObject*>& Engine::getGameObjects()
    {
        if (gameObjectsDirty)
        {
            gameObjectsCache.clear();
            std::deque<Transform*> work(rootTransforms.begin(), rootTransforms.end());
            while (!work.empty())
            {
                Transform* t = work.front();
                work.pop_front();
                if (t->getGameObject())
                    gameObjectsCache.push_back(t->getGameObject());
                const auto& children = t->getChildren();
                // Children go to the front of the queue, which makes the order depth first,
                // parents before children. Roots A and B, with C and D under A, give A, C, D, B.
                work.insert(work.begin(), children.begin(), children.end());
            }
            gameObjectsDirty = false;
            ++gameObjectsRevision;
        }
        return gameObjectsCache;
    }

    GameObject* Engine::getGameObjectByUniqueName(std::string uniqueName)
    {
        for (GameObject* object : getGameObjects())
        {
            if (object->getUniqueName() == uniqueName)
                return object;
        }
        return nullptr;
    }

    // Searches root and its descendants and returns the first match in depth-first order. Only
    // hashes are compared, so names with equal hashes are not told apart.
    GameObject* Engine::findGameObjectByNameHash(std::size_t nameHash, GameObject* root)
    {
        if (!root)
            return nullptr;
        GameObject* found = nullptr;
        Transform::iterateChildren(root->getTransform(), [&](Transform* t) {
            GameObject* object = t->getGameObject();
            if (object && object->getNameHash() == nameHash)
            {
                found = object;
                return false;
            }
            return true;
        });
        return found;
    }

    // Counts transforms depth first across all roots, starting at 0. With roots A and B, and C
    // under A, B has index 2. An object outside the hierarchy gives -1.
    int Engine::getGameObjectIndex(GameObject* object)
    {
        int index = 0;
        int result = -1;
        for (Transform* root : rootTransforms)
        {
            Transform::iterateChildren(root, [&](Transform* t) {
                if (t->getGameObject() == object)
                {
                    result = index;
                    return false;
                }
                ++index;
                return true;
            });
            if (result >= 0)
                break;
        }
        return result;
    }

    void Engine::setRootObjectIndex(GameObject* object, int index)
    {
        gameObjectsDirty = true;
        if (!object || index < 0 || index >= static_cast<int>(rootTransforms.size()))
            return;
        Transform* t = object->getTransform();
        // A transform without a parent can use its sibling hint. For any other, find yields the
        // list's size when it is not a root. The check below refuses that value as well as -1.
        const int from = t && !t->getParent() ? t->getSiblingIndex()
                                               : int(std::find(rootTransforms.begin(), rootTransforms.end(), t) -
                                                     rootTransforms.begin());
        if (from < 0 || from >= static_cast<int>(rootTransforms.size()))
            return;
        rootTransforms.erase(rootTransforms.begin() + from);
        // The index is the position after the removal: moving A to 2 in A, B, C leaves B, C, then
        // gives B, C, A. As index is below the old size, it is at most the end of the shortened
        // list.
        rootTransforms.insert(rootTransforms.begin() + index, t);
        // The other roots that shifted keep old hints, which are checked against the list before
        // use.
        t->siblingHint = index;
    }

    void Engine::clear()
    {
        // Emptied first, so that the objects' destruction has nothing to drop.
        Services::renderer().clearBillboards();
        while (!rootTransforms.empty())
        {
            // The front is read afresh on each turn, so no iterator is held while a destructor
            // runs. The root leaves the list before its object is deleted, and offRootList records
            // that.
            Transform* root = rootTransforms.front();
            rootTransforms.erase(rootTransforms.begin());
            GameObject* object = root->getGameObject();
            object->offRootList = true;
            delete object;
            // Marked after each deletion, so that the next getGameObjects rebuilds the cache and
            // does not return deleted objects.
            gameObjectsDirty = true;
        }
        Services::renderer().clearBillboards();
    }

    void Engine::resetAnimations()
    {
        // Both the object list and each component list are copied, so a reset that changes either
        // does not invalidate the loops.
        std::vector<GameObject*> objects = getGameObjects();
        for (GameObject* object : objects)
        {
            for (Component* component : std::vector<Component*>(object->getComponents()))
            {
                if (component->getComponentType() == "Animation")
                {
                    Services::animation().resetAnimation(component);
                    // Only the first Animation component of an object is reset.
                    break;
                }
            }
        }
    }

    void Engine::resetObjectAnimations(GameObject* root)
    {
        if (!root)
            return;
        // Objects are collected first and reset afterwards, so a reset that changes the hierarchy
        // cannot disturb the walk.
        std::vector<GameObject*> objects;
        Transform::iterateChildren(root->getTransform(), [&](Transform* t) {
            if (t->getGameObject())
                objects.push_back(t->getGameObject());
            return true;
        });
        for (GameObject* object : objects)
        {
            for (Component* component : std::vector<Component*>(object->getComponents()))
            {
                if (component->getComponentType() == "Animation")
                {
                    Services::animation().resetAnimation(component);
                    break;
                }
            }
        }
    }
}
