#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace GX
{
    // One undoable change: its name, the actions that undo, redo and finally
    // discard it, and per edited object (keyed by address) the values those
    // actions need. Lists of maps hold map 0 = old values, map 1 = new values.
    struct UndoData
    {
        std::string name;
        std::function<void(UndoData*)> undoAction;
        std::function<void(UndoData*)> redoAction;
        std::function<void(UndoData*)> discardAction;

        std::vector<std::vector<void*>> objectData;
        // One number per entry of objectData[0], in its order, for actions that need one (a sibling index, say).
        std::vector<int> objectIntData;
        std::vector<std::map<void*, void*>> pointerData;
        std::vector<std::map<void*, glm::mat4>> matrixData;
        std::vector<std::map<void*, glm::vec2>> vec2Data;
        std::vector<std::map<void*, glm::vec3>> vec3Data;
        std::vector<std::map<void*, glm::vec4>> vec4Data;
        std::vector<std::map<void*, std::map<int, glm::vec3>>> indexedVec3Data;
        std::vector<std::map<void*, glm::quat>> quatData;
        std::vector<std::map<void*, std::string>> stringData;
        std::vector<std::map<void*, bool>> boolData;
        std::vector<std::map<void*, int>> intData;
        std::vector<std::map<void*, float>> floatData;
        std::map<void*, std::vector<std::string>> stringListData;
        std::map<void*, std::vector<glm::vec2>> vec2ListData;
        std::map<void*, std::vector<float>> floatListData;
        std::map<void*, std::vector<bool>> boolListData;
        // Heap data the record owns (the blocks its pointerData entries point at); freed with the record,
        // wherever it lies in the history.
        std::vector<std::shared_ptr<void>> ownedData;
        // Takes `data` into ownedData and returns it.
        template <class T>
        T* own(T* data)
        {
            ownedData.emplace_back(data);
            return data;
        }
        // The record's number in the history, never given twice in a process (0: none).
        std::uint64_t serial = 0;

        // Runs the discard action when the record lies in the redo branch of the history.
        ~UndoData();

        // Whether the object is an element of an object list or a key of any map (values are not searched).
        bool referencesObject(void* object) const;
    };

    // The Editor's one undo history (main thread only).
    class Undo
    {
    public:
        // Every record in order of creation; the list owns them.
        static std::vector<UndoData*> records;
        // The record applied last; -1 when none is. Later records form the redo branch.
        static int position;
        // Objects destroyed for good (value true); emptied by every addUndo and clearUndo.
        static std::map<void*, bool> destroyedObjects;
        // Called after addUndo appended a record.
        static std::function<void()> onChanged;

        // Drops the redo branch and the invalid records, appends a record with that name and makes it current.
        static UndoData* addUndo(std::string name);
        // Deletes one record and takes it out of the list; nothing when it is not there.
        static void removeUndo(UndoData* record);
        // Deletes the whole history; position -1.
        static void clearUndo();
        // Whether the record is null or references an object marked destroyed.
        static bool isUndoInvalid(UndoData* record);
        // The serial of the record at the position; 0 at position -1. With the position it tells whether the history
        // is where it was (a new record made after undoing may take the old one's place).
        static std::uint64_t currentSerial();
        // Steps back over invalid records and runs the undo action of the first valid one; false when none ran.
        static bool undo();
        // Steps forward to the next valid record and runs its redo action; false when none ran.
        static bool redo();
    };
}
