/*
 * Keeps the history as one list with a position on the record applied last: undo moves it back,
 * redo moves it forward, and addUndo cuts off whatever lies beyond it. A record's destructor looks
 * up its own place in that list and runs its discard action only when it lies past the position.
 * Each deletion therefore depends on whether the record is still listed and on the position at
 * that moment. Records that refer to destroyed objects are stepped over by undo and redo, and
 * addUndo removes them.
 */
#include "Widgets/Undo.h"

#include <algorithm>

namespace GX
{
    std::vector<UndoData*> Undo::records;
    int Undo::position = -1;
    std::map<void*, bool> Undo::destroyedObjects;
    std::function<void()> Undo::onChanged;

    namespace
    {
        // The index of the record the history is deleting, so that its destructor finds it without a search.
        std::size_t deletingIndex = 0;

        // Deletes the listed record at the index while it is still in the list. The record a few places on is
        // fetched into the cache meanwhile: a long history is deleted in order, and its records' many containers
        // make each deletion wait on memory.
        void deleteListed(std::size_t index)
        {
            constexpr std::size_t ahead = 4;
            if (index + ahead < Undo::records.size())
                if (const UndoData* next = Undo::records[index + ahead])
                    for (std::size_t line = 0; line < sizeof(UndoData); line += 64)
                        __builtin_prefetch(reinterpret_cast<const char*>(next) + line);
            // The destructor reads this index and compares the slot with itself, so the index is
            // set first and the slot is nulled only after the delete.
            deletingIndex = index;
            delete Undo::records[index];
            Undo::records[index] = nullptr;
        }
    }

    UndoData::~UndoData()
    {
        std::vector<UndoData*>& records = Undo::records;
        std::size_t index = deletingIndex;
        // The index is only a hint: a record deleted by other means fails the comparison and is
        // searched for. One that is not listed gets records.size() and skips its discard action.
        if (index >= records.size() || records[index] != this)
            index = std::size_t(std::find(records.begin(), records.end(), this) - records.begin());
        // With position 2, the record at index 3 runs its discard action and the one at index 2
        // does not.
        if (index < records.size() && int(index) > Undo::position && discardAction)
            discardAction(this);
    }

    namespace
    {
        template <typename List>
        bool anyMapHasKey(const List& list, void* object)
        {
            for (const auto& map : list)
                if (map.count(object))
                    return true;
            return false;
        }
    }

    bool UndoData::referencesObject(void* object) const
    {
        // A container keyed by object that is added to UndoData needs a check in this method too,
        // or records would count as valid after that object is destroyed.
        for (const std::vector<void*>& list : objectData)
            if (std::find(list.begin(), list.end(), object) != list.end())
                return true;
        return anyMapHasKey(pointerData, object) || anyMapHasKey(matrixData, object) ||
               anyMapHasKey(vec2Data, object) || anyMapHasKey(vec3Data, object) || anyMapHasKey(vec4Data, object) ||
               anyMapHasKey(indexedVec3Data, object) || anyMapHasKey(quatData, object) ||
               anyMapHasKey(stringData, object) || anyMapHasKey(boolData, object) ||
               anyMapHasKey(intData, object) || anyMapHasKey(floatData, object) || stringListData.count(object) ||
               vec2ListData.count(object) || floatListData.count(object) || boolListData.count(object);
    }

    UndoData* Undo::addUndo(std::string name)
    {
        // The redo branch: each record is deleted while still listed, so its discard action runs.
        if (position + 1 < int(records.size()))
        {
            // With four records and position 1, this deletes indices 2 and 3; at position -1 it
            // deletes them all. The position stays put meanwhile, which is what lets the discard
            // actions run.
            for (std::size_t i = std::size_t(position + 1); i < records.size(); ++i)
                deleteListed(i);
            records.resize(std::size_t(position + 1));
        }
        // Records that refer to objects destroyed for good, taken out first so no discard action runs.
        if (position >= 0)
        {
            for (int i = 0; i <= position && i < int(records.size());)
            {
                UndoData* record = records[std::size_t(i)];
                if (isUndoInvalid(record))
                {
                    // The next record slides into slot i, so i does not advance here. Lowering the
                    // position keeps it on the same record: removing index 0 at position 2 leaves
                    // position 1.
                    records.erase(records.begin() + i);
                    --position;
                    delete record;
                }
                else
                    ++i;
            }
        }
        // No listed record refers to these objects any more. A new object may get a freed address,
        // and an old mark would then make its records invalid.
        destroyedObjects.clear();

        static std::uint64_t lastSerial = 0;
        UndoData* record = new UndoData();
        record->name = std::move(name);
        // Counting starts at 1, which leaves 0 free for "no record"; clearUndo does not reset it.
        record->serial = ++lastSerial;
        records.push_back(record);
        position = int(records.size()) - 1;
        // The callback sees a record with only its name and serial, because the caller fills in
        // the actions and data after the return.
        if (onChanged)
            onChanged();
        return record;
    }

    void Undo::removeUndo(UndoData* record)
    {
        const auto it = std::find(records.begin(), records.end(), record);
        if (it == records.end())
            return;
        const int index = int(it - records.begin());
        deleteListed(std::size_t(index));
        records.erase(records.begin() + index);
        // Removing index 1 at position 3 gives position 2, still the same record. Removing the
        // current record makes the one before it current, without running an undo action.
        if (index <= position)
            --position;
    }

    void Undo::clearUndo()
    {
        for (std::size_t i = 0; i < records.size(); ++i)
            deleteListed(i);
        records.clear();
        destroyedObjects.clear();
        // Reset only after the deletions: at -1 every record would count as redo branch, and
        // applied ones would run their discard actions too.
        position = -1;
    }

    std::uint64_t Undo::currentSerial()
    {
        if (position < 0 || position >= int(records.size()) || !records[std::size_t(position)])
            return 0;
        return records[std::size_t(position)]->serial;
    }

    bool Undo::isUndoInvalid(UndoData* record)
    {
        if (!record)
            return true;
        for (const auto& [object, destroyed] : destroyedObjects)
            if (destroyed && record->referencesObject(object))
                return true;
        return false;
    }

    bool Undo::undo()
    {
        while (position >= 0)
        {
            UndoData* record = records[std::size_t(position)];
            if (isUndoInvalid(record))
            {
                // An invalid record stays in the list and is only passed over. With position 2 on
                // an invalid record and a valid one at 1, the latter is undone and the position
                // ends at 0.
                --position;
                continue;
            }
            if (record->undoAction)
                record->undoAction(record);
            // Moved after the action, so that the action still finds the position on its own
            // record; redo gets the same by moving first.
            --position;
            return true;
        }
        return false;
    }

    bool Undo::redo()
    {
        while (position + 1 < int(records.size()))
        {
            ++position;
            UndoData* record = records[std::size_t(position)];
            if (!isUndoInvalid(record))
            {
                if (record->redoAction)
                    record->redoAction(record);
                return true;
            }
        }
        // If all the remaining records were invalid, the position now rests on the last of them.
        return false;
    }
}
