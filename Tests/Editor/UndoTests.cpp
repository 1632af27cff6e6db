// The undo history: redo branch dropping with discard actions, invalid
// records stepped over and purged, position bookkeeping.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Widgets/Undo.h"

using GX::Undo;
using GX::UndoData;

namespace
{
    // Drives the undo history through its static state: a test adds named records, steps the
    // position back and forth, and compares a log of the callbacks that ran with the expected
    // order. The position is the index of the last applied record, or -1 when none is applied, and
    // the records after it are the redo branch. Adding, removing and clearing treat the two sides
    // differently: a record in the redo branch runs its discard action, one at or before the
    // position goes silently. The tests share this state, so the fixture clears the history before
    // and after each one.
    class UndoHistory : public ::testing::Test
    {
    protected:
        void SetUp() override { Undo::clearUndo(); }
        void TearDown() override
        {
            // The discard actions capture the fixture and write to its log, so records left in a
            // redo branch must go while the fixture still exists.
            Undo::clearUndo();
            Undo::onChanged = nullptr;
        }

        // A record that logs its undo, redo and discard runs as "u<name>", "r<name>", "d<name>".
        UndoData* add(const std::string& name, void* object = nullptr)
        {
            // addUndo drops the redo branch before it returns, so discards of older records are
            // logged before the new record has callbacks of its own.
            UndoData* record = Undo::addUndo(name);
            record->undoAction = [this](UndoData* r) { log.push_back("u" + r->name); };
            record->redoAction = [this](UndoData* r) { log.push_back("r" + r->name); };
            record->discardAction = [this](UndoData* r) { log.push_back("d" + r->name); };
            // A key in the maps ties the record to the object: marking that address in
            // destroyedObjects makes the record invalid. Map 0 holds the old value and map 1 the
            // new one.
            if (object)
            {
                record->floatData.resize(2);
                record->floatData[0][object] = 0.0f;
                record->floatData[1][object] = 1.0f;
            }
            return record;
        }

        std::vector<std::string> log;
        // Just the addresses matter, as map keys; the values are not read.
        int objects[4] = {};
    };
}

TEST_F(UndoHistory, AddAfterEverythingWasUndoneDiscardsAllRecordsAndStartsAtZero)
{
    add("A");
    add("B");
    add("C");
    // Three calls undo C, B and A; the fourth finds nothing, returns false and ends the loop.
    while (Undo::undo())
    {
    }
    ASSERT_EQ(Undo::position, -1);
    log.clear();
    // At position -1 the whole list is redo branch, so A, B and C are discarded from the front and
    // D takes index 0.
    UndoData* record = add("D");
    EXPECT_EQ(log, (std::vector<std::string>{"dA", "dB", "dC"}));
    ASSERT_EQ(Undo::records.size(), 1u);
    EXPECT_EQ(Undo::records[0], record);
    EXPECT_EQ(Undo::position, 0);
}

TEST_F(UndoHistory, AddAfterTwoUndosDropsTheUndoneRecordsThenRedoRunsNothing)
{
    add("A");
    add("B");
    add("C");
    Undo::undo();
    Undo::undo();
    EXPECT_EQ(log, (std::vector<std::string>{"uC", "uB"}));
    log.clear();
    // Two undos left the position at 0, so B and C at indexes 1 and 2 are discarded in list order,
    // not in the order they were undone, and D lands at index 1.
    add("D");
    EXPECT_EQ(log, (std::vector<std::string>{"dB", "dC"}));
    EXPECT_EQ(Undo::position, 1);
    log.clear();
    EXPECT_FALSE(Undo::redo());
    EXPECT_TRUE(log.empty());
}

TEST_F(UndoHistory, UndoStepsOverAnInvalidRecordAndUndoesTheOneBefore)
{
    add("A", &objects[0]);
    add("B", &objects[1]);
    Undo::destroyedObjects[&objects[1]] = true;
    Undo::destroyedObjects[&objects[2]] = false;  // a lookup's leftover means nothing
    // The walk starts at B, index 1, passes it without running its action, then undoes A at index
    // 0, which takes the position from 1 to -1.
    EXPECT_TRUE(Undo::undo());
    EXPECT_EQ(log, std::vector<std::string>{"uA"});
    EXPECT_EQ(Undo::position, -1);
    EXPECT_EQ(Undo::records.size(), 2u) << "the skipped record stays until the next addUndo";
}

TEST_F(UndoHistory, RedoWithEveryLaterRecordInvalidMovesToTheLastAndRunsNothing)
{
    add("A");
    add("B", &objects[1]);
    add("C", &objects[2]);
    Undo::undo();
    Undo::undo();
    Undo::undo();
    log.clear();
    Undo::redo();
    ASSERT_EQ(log, std::vector<std::string>{"rA"});
    log.clear();
    Undo::destroyedObjects[&objects[1]] = true;
    Undo::destroyedObjects[&objects[2]] = true;
    // B and C are passed over, so the position moves from 0 to 2 although the result is false: the
    // return value tells whether an action ran, not whether the position moved.
    EXPECT_FALSE(Undo::redo());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Undo::position, 2);
}

TEST_F(UndoHistory, AddPurgesInvalidRecordsUpToThePositionWithoutTheirDiscardActions)
{
    add("A", &objects[0]);
    add("B", &objects[1]);
    add("C", &objects[2]);
    Undo::destroyedObjects[&objects[1]] = true;
    // B at index 1 is purged, which moves the position from 2 to 1; D is then appended at index 2,
    // leaving A, C, D.
    add("D");
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(Undo::records.size(), 3u);
    EXPECT_EQ(Undo::records[1]->name, "C");
    EXPECT_EQ(Undo::position, 2);
    EXPECT_TRUE(Undo::destroyedObjects.empty());
}

TEST_F(UndoHistory, RemoveAtThePositionMovesItBackOne)
{
    add("A");
    UndoData* b = add("B");
    Undo::removeUndo(b);
    EXPECT_EQ(Undo::position, 0);
    EXPECT_EQ(Undo::records.size(), 1u);
    EXPECT_TRUE(log.empty()) << "a record at or before the position is not discarded";
    int outside = 0;
    // The address belongs to an int, so removeUndo may compare it with the listed pointers but
    // must not read through it.
    Undo::removeUndo(reinterpret_cast<UndoData*>(&outside));
    EXPECT_EQ(Undo::records.size(), 1u);
}

TEST_F(UndoHistory, RemovingAnUndoneRecordRunsItsDiscardAction)
{
    add("A");
    UndoData* b = add("B");
    Undo::undo();
    log.clear();
    // B lies at index 1, after position 0, so it is discarded and the position need not move.
    Undo::removeUndo(b);
    EXPECT_EQ(log, std::vector<std::string>{"dB"});
    EXPECT_EQ(Undo::position, 0);
}

TEST_F(UndoHistory, SavedAtFiveTwoUndosAndTwoAddsComeBackToFive)
{
    int changes = 0;
    Undo::onChanged = [&] { ++changes; };
    for (int i = 0; i < 6; ++i)
        add(std::to_string(i));
    EXPECT_EQ(changes, 6);
    const int saved = Undo::position;
    ASSERT_EQ(saved, 5);
    Undo::undo();
    Undo::undo();
    EXPECT_NE(Undo::position, saved);
    // Two undos brought the position to 3; x drops the records at 4 and 5 and takes 4, then y
    // takes 5. The number is the saved one again although two records are new. The count of 8 is
    // six adds plus these two, so the undos did not notify.
    add("x");
    add("y");
    EXPECT_EQ(Undo::position, saved);
    EXPECT_EQ(changes, 8);
}

TEST_F(UndoHistory, ReferencesKeysAndObjectListsButNotPointerValues)
{
    UndoData* record = add("A");
    record->pointerData.resize(2);
    // objects[0] is a key and objects[1] a value; a destroyed key object invalidates a record, a
    // destroyed value object does not.
    record->pointerData[0][&objects[0]] = &objects[1];
    EXPECT_TRUE(record->referencesObject(&objects[0]));
    EXPECT_FALSE(record->referencesObject(&objects[1])) << "a pointer held only as a value";
    record->objectData.push_back({&objects[2]});
    EXPECT_TRUE(record->referencesObject(&objects[2]));
    record->boolListData[&objects[3]] = {true};
    EXPECT_TRUE(record->referencesObject(&objects[3]));
    Undo::destroyedObjects[&objects[1]] = true;
    EXPECT_FALSE(Undo::isUndoInvalid(record));
    EXPECT_TRUE(Undo::isUndoInvalid(nullptr));
}

TEST_F(UndoHistory, ClearDiscardsTheRedoBranchInOrderAndResets)
{
    for (const char* name : {"A", "B", "C", "D", "E"})
        add(name);
    Undo::undo();
    Undo::undo();
    Undo::undo();
    ASSERT_EQ(Undo::position, 1);
    // Each discard action runs while its record is still listed, at its own place.
    for (std::size_t i = 0; i < Undo::records.size(); ++i)
        Undo::records[i]->discardAction = [this, i](UndoData* r) {
            // A question mark in the log would show that the record had left its index before its
            // action ran.
            const bool listed = i < Undo::records.size() && Undo::records[i] == r;
            log.push_back("d" + r->name + (listed ? "" : "?"));
        };
    log.clear();
    Undo::clearUndo();
    EXPECT_EQ(log, (std::vector<std::string>{"dC", "dD", "dE"}));
    EXPECT_EQ(Undo::position, -1);
    EXPECT_TRUE(Undo::records.empty());

    // A record deleted by hand is still found in the list for its discard action.
    add("F");
    add("G");
    UndoData* first = Undo::records[0];
    // Moving the position by hand puts F in the redo branch, so that deleting it runs its discard
    // action.
    Undo::position = -1;
    log.clear();
    delete first;
    // The list held a dangling pointer since the delete, so the entry has to go before anything
    // walks the records.
    Undo::records.erase(Undo::records.begin());
    EXPECT_EQ(log, std::vector<std::string>{"dF"});
}

TEST_F(UndoHistory, OneChangeOfThreeObjectsUndoesEachToItsOwnOldValue)
{
    float values[3] = {1.0f, 2.0f, 3.0f};
    UndoData* record = Undo::addUndo("Change mass");
    record->floatData.resize(2);
    for (float& v : values)
    {
        // The old value must be stored before v is overwritten. The key is the address of the
        // float itself, which lets one record keep 1, 2 and 3 apart.
        record->floatData[0][&v] = v;
        record->floatData[1][&v] = 10.0f;
        v = 10.0f;
    }
    // Turns the key back into the float it points to; map 0 gives the old values for undo, map 1
    // the new ones for redo.
    auto apply = [](UndoData* r, int map) {
        for (auto& [object, value] : r->floatData[std::size_t(map)])
            *static_cast<float*>(object) = value;
    };
    record->undoAction = [apply](UndoData* r) { apply(r, 0); };
    record->redoAction = [apply](UndoData* r) { apply(r, 1); };
    ASSERT_EQ(Undo::records.size(), 1u);
    EXPECT_EQ(record->floatData[0].size(), 3u);
    Undo::undo();
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], 2.0f);
    EXPECT_EQ(values[2], 3.0f);
    Undo::redo();
    EXPECT_EQ(values[1], 10.0f);
}
