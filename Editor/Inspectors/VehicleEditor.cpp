/*
 * Builds the rows of a vehicle selection from its first vehicle and turns row edits into undoable
 * changes of the selected vehicles. A wheel edit starts at a row, climbs to the row's group for
 * the wheel position, and then goes through the list of vehicles that have such a wheel. The undo
 * and redo functions are free functions without captured state: what they need is in the UndoData,
 * which is keyed by component pointer and carries the wheel position beside the values. They look
 * the wheel up again on each run, because pointers into a wheel list do not survive an insertion
 * or removal. Steps that add or remove wheels rely on undo and redo running in history order,
 * since they work on the list as they find it.
 */
#include "Inspectors/VehicleEditor.h"

#include <algorithm>

#include "Core/GameObject.h"
#include "Inspectors/ComponentEdit.h"
#include "Physics/Vehicle.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"

namespace GX
{
    namespace
    {
        using Wheel = Vehicle::WheelInfo;

        // Keys are stored as Component pointers turned into void*, so the way back must name
        // Component first and Vehicle second. Storing a Vehicle pointer as the key instead could
        // give a different address and break this cast.
        Vehicle& vehicleOf(void* key) { return Edit::target<Component, Vehicle>(key); }

        // Packs the three axis numbers into one vector in the order right, up, forward, so that an
        // axis order can be compared, recorded and undone as a single value. setAxis unpacks in
        // the same order; the two must stay in step.
        glm::vec3 axisOf(const Vehicle& v) { return glm::vec3(v.getRightAxis(), v.getUpAxis(), v.getForwardAxis()); }
        void setAxis(Vehicle& v, const glm::vec3& axis)
        {
            v.setRightAxis(axis.x);
            v.setUpAxis(axis.y);
            v.setForwardAxis(axis.z);
        }

        // The wheel at `position` of the vehicle, or null when its list is shorter.
        Wheel* wheelAt(Vehicle& vehicle, int position)
        {
            // The returned pointer leads into the vehicle's own list and holds only until a wheel
            // is added or removed, so callers use it at once and do not keep it.
            auto& wheels = vehicle.getWheels();
            return position >= 0 && std::size_t(position) < wheels.size() ? &wheels[std::size_t(position)] : nullptr;
        }

        // The wheel position a group row holds (its user datum); -1 for none.
        int positionOf(const TreeNode* group)
        {
            // The pointer form of any_cast gives null instead of throwing when the datum is empty
            // or of another type. The type must match exactly: a position stored as std::size_t
            // would read as -1 here. That -1 finds no wheel in wheelAt, so an edit from such a row
            // ends without a change.
            const int* position = group ? std::any_cast<int>(&group->userData) : nullptr;
            return position ? *position : -1;
        }
        // The position of the wheel whose group holds the row.
        int wheelPositionOfRow(const TreeNode* row) { return row ? positionOf(row->parent) : -1; }

        // A wheel step keeps its position once, in intData[0] under the null key.
        void keepPosition(UndoData& u, int position) { Edit::keepIndex(u, position); }
        int keptPosition(const UndoData& u) { return Edit::keptIndex(u); }

        // The vehicles of the list that have a wheel at `position`, in list order.
        std::vector<Component*> withWheel(const std::vector<Component*>& vehicles, int position)
        {
            // Null entries are dropped as well, so callers can use the result without checks. For
            // vehicles with 4, 2 and 4 wheels, position 2 gives the first and the third; position
            // -1 gives an empty list.
            std::vector<Component*> list;
            for (Component* c : vehicles)
                if (c && wheelAt(*static_cast<Vehicle*>(c), position))
                    list.push_back(c);
            return list;
        }

        // Undo (Index 0) or redo (Index 1) of a wheel field: map Index into the kept wheel of every vehicle.
        template <class V, V Wheel::*Field, std::size_t Index>
        void applyWheelMap(UndoData* u)
        {
            // The field and the map index are template arguments, so each wheel field gets its own
            // pair of plain functions to hand to beginChange, and the record needs to hold only
            // position and values.
            const int position = keptPosition(*u);
            auto& list = Edit::ValueList<V>::of(*u);
            // A record without the wanted map changes nothing, and a vehicle whose list has become
            // too short for the position is passed over.
            if (list.size() > Index)
                for (const auto& [key, stored] : list[Index])
                    if (Wheel* wheel = wheelAt(vehicleOf(key), position))
                        wheel->*Field = Edit::ValueList<V>::load(stored);
            refreshCurrentInspector();
        }

        // One step `text` setting the field of the wheel at `position` on every vehicle that has one
        // (map 0 old, map 1 new); none when no vehicle has it.
        template <class V, V Wheel::*Field>
        UndoData* changeWheel(const std::vector<Component*>& vehicles, const std::string& text, int position,
                              const V& value)
        {
            const std::vector<Component*> edited = withWheel(vehicles, position);
            // Leaving before beginChange matters: otherwise an edit that reaches no wheel would
            // still begin a step.
            if (edited.empty())
                return nullptr;
            UndoData* u = Edit::beginChange(text, &applyWheelMap<V, Field, 0>, &applyWheelMap<V, Field, 1>);
            keepPosition(*u, position);
            auto& maps = Edit::values<V>(*u);
            for (Component* c : edited)
            {
                Wheel& wheel = *wheelAt(*static_cast<Vehicle*>(c), position);
                // The old value must be read before the assignment below. Setting a radius of 0.5
                // on wheels with 0.3 and 0.4 puts 0.3 and 0.4 into map 0 and 0.5 twice into map 1,
                // so undo gives each vehicle its own value back.
                maps[0][c] = Edit::ValueList<V>::store(wheel.*Field);
                maps[1][c] = Edit::ValueList<V>::store(value);
                wheel.*Field = value;
            }
            return u;
        }

        // Appends to the vehicle a copy of its last wheel without a wheel object, or a default wheel.
        void appendWheel(Vehicle& vehicle)
        {
            auto& wheels = vehicle.getWheels();
            // Works on a local copy, so clearing the connection leaves the existing last wheel
            // untouched. Without the clearing, two wheels would refer to the same object. Radius,
            // suspension and the other settings carry over.
            Wheel wheel;
            if (!wheels.empty())
            {
                wheel = wheels.back();
                wheel.connectedObjectName.clear();
                wheel.connectedTransform = nullptr;
            }
            wheels.push_back(wheel);
        }

        // Takes the last wheel off each recorded vehicle. No position is kept, because the added
        // wheel is the last one again once later steps have been undone.
        void undoAddWheel(UndoData* u)
        {
            if (!u->objectData.empty())
                for (void* key : u->objectData[0])
                    if (auto& wheels = vehicleOf(key).getWheels(); !wheels.empty())
                        wheels.pop_back();
            refreshCurrentInspector();
        }
        // Repeats the append instead of restoring a stored wheel. The result matches the first run
        // because the last wheel, from which the copy is made, is then back in its earlier state.
        void redoAddWheel(UndoData* u)
        {
            if (!u->objectData.empty())
                for (void* key : u->objectData[0])
                    appendWheel(vehicleOf(key));
            refreshCurrentInspector();
        }

        // The settings a removal keeps, in the record's map order per list.
        constexpr std::string Wheel::*removedStrings[] = {&Wheel::connectedObjectName};
        constexpr bool Wheel::*removedBools[] = {&Wheel::isFrontWheel};
        constexpr glm::vec3 Wheel::*removedVectors[] = {&Wheel::axle, &Wheel::connectionPoint, &Wheel::direction};
        // The place in the array is the map index in the record: friction lies in floatData[0],
        // radius in floatData[1], width in floatData[7]. Keeping and restoring share these arrays,
        // so a new float setting of a wheel needs just an entry here to survive undoing a removal.
        // A member listed in none of the arrays comes back with its default value.
        constexpr float Wheel::*removedFloats[] = {&Wheel::friction,
                                                   &Wheel::radius,
                                                   &Wheel::rollInfluence,
                                                   &Wheel::suspensionCompression,
                                                   &Wheel::suspensionDamping,
                                                   &Wheel::suspensionRestLength,
                                                   &Wheel::suspensionStiffness,
                                                   &Wheel::width};

        // Called once per vehicle on the same record. From the second call on, resize finds N maps
        // already there and leaves the entries of the earlier vehicles alone. V and N are deduced
        // from the arguments, so the array decides how many maps there are.
        template <class V, std::size_t N>
        void keepFields(std::vector<std::map<void*, V>>& maps, void* key, const Wheel& wheel, V Wheel::*const (&fields)[N])
        {
            maps.resize(N);
            for (std::size_t i = 0; i < N; ++i)
                maps[i][key] = wheel.*fields[i];
        }
        // The counterpart of keepFields with the same array. A missing map or key leaves the
        // member of the wheel as it was, which for a freshly made wheel is its default.
        template <class V, std::size_t N>
        void restoreFields(const std::vector<std::map<void*, V>>& maps, void* key, Wheel& wheel,
                           V Wheel::*const (&fields)[N])
        {
            for (std::size_t i = 0; i < N && i < maps.size(); ++i)
                if (const auto it = maps[i].find(key); it != maps[i].end())
                    wheel.*fields[i] = it->second;
        }

        void undoRemoveWheel(UndoData* u)
        {
            const int position = keptPosition(*u);
            if (position >= 0 && !u->objectData.empty())
                for (void* key : u->objectData[0])
                {
                    // A new wheel for each vehicle, since the vehicles may have had different
                    // settings at this position and nothing of the previous one may leak into the
                    // next.
                    Wheel wheel;
                    restoreFields(u->stringData, key, wheel, removedStrings);
                    restoreFields(u->boolData, key, wheel, removedBools);
                    restoreFields(u->vec3Data, key, wheel, removedVectors);
                    restoreFields(u->floatData, key, wheel, removedFloats);
                    auto& wheels = vehicleOf(key).getWheels();
                    // Clamped so that the insertion stays within the list: position 3 with only 2
                    // wheels left inserts at 2, the end. In the normal case the wheel returns to
                    // its old place and the ones behind it move back by one.
                    const std::size_t at = std::min(std::size_t(position), wheels.size());
                    wheels.insert(wheels.begin() + std::ptrdiff_t(at), wheel);
                }
            refreshCurrentInspector();
        }
        void redoRemoveWheel(UndoData* u)
        {
            const int position = keptPosition(*u);
            if (!u->objectData.empty())
                for (void* key : u->objectData[0])
                {
                    auto& wheels = vehicleOf(key).getWheels();
                    // The check is made per vehicle, as erasing at or past the end is undefined
                    // behaviour.
                    if (position >= 0 && std::size_t(position) < wheels.size())
                        wheels.erase(wheels.begin() + position);
                }
            refreshCurrentInspector();
        }

        // Puts back only the connection point, the one value that onClickAutoConfigure records.
        void undoAutoConfigure(UndoData* u)
        {
            const int position = keptPosition(*u);
            if (!u->vec3Data.empty())
                for (const auto& [key, point] : u->vec3Data[0])
                    if (Wheel* wheel = wheelAt(vehicleOf(key), position))
                        wheel->connectionPoint = point;
            refreshCurrentInspector();
        }
        void redoAutoConfigure(UndoData* u)
        {
            const int position = keptPosition(*u);
            // The map serves here just as the list of vehicles; its old points are ignored. The
            // configuration is computed anew, so the result follows from the vehicle's state at
            // the time of the redo.
            if (!u->vec3Data.empty())
                for (const auto& entry : u->vec3Data[0])
                    vehicleOf(entry.first).autoConfigureWheel(position);
            refreshCurrentInspector();
        }
    }

    ComponentEditor* newVehicleEditor() { return new VehicleEditor(); }

    const std::vector<VehicleEditor::AxisOrder>& VehicleEditor::axisOrders()
    {
        // Built on the first call and kept for the rest of the program, so references and
        // iterators into it stay valid. In the vectors X is 0, Y is 1 and Z is 2: "ZXY" is (2, 0,
        // 1), that is right 2, up 0, forward 1. The order of the entries is also the order of the
        // combo items, which lets axisOrderIndex serve directly as the combo index.
        static const std::vector<AxisOrder> orders = {
            {"XYZ", glm::vec3(0, 1, 2)}, {"XZY", glm::vec3(0, 2, 1)}, {"ZXY", glm::vec3(2, 0, 1)},
            {"ZYX", glm::vec3(2, 1, 0)}, {"YXZ", glm::vec3(1, 0, 2)}, {"YZX", glm::vec3(1, 2, 0)},
        };
        return orders;
    }

    int VehicleEditor::axisOrderIndex(const glm::vec3& axis)
    {
        const auto& orders = axisOrders();
        for (std::size_t i = 0; i < orders.size(); ++i)
            if (orders[i].axis == axis)
                return int(i);
        return 0;
    }

    void VehicleEditor::init(std::vector<Component*> list)
    {
        // Has to come first: it fills `components`, from which the rows below are built. `list` is
        // moved from and must not be read afterwards.
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        const Vehicle& vehicle = *static_cast<Vehicle*>(components.front());

        Edit::addRow<PropBool>(this, "Invert forward", vehicle.getInvertForward(), &VehicleEditor::onChangeInvertForward);

        std::vector<std::string> names;
        for (const AxisOrder& order : axisOrders())
            names.emplace_back(order.name);
        // The combo reports the chosen text, not its index, so the names given here must be the
        // ones onChangeAxis searches for. Both take them from axisOrders.
        auto* axis = new PropComboBox(this, "Axis", names);
        axis->currentIndex = axisOrderIndex(axisOf(vehicle));
        axis->setOnChangeText([this](Property* row, std::string item) { onChangeAxis(row, std::move(item)); });
        addProperty(axis);

        auto* wheels = new Property(this, "Wheels");
        wheels->setButtonText("+");
        wheels->setShowButton(true);
        wheels->setOnButtonClick([this](TreeNode* row) { onClickAddWheel(row); });
        addProperty(wheels);
        // Groups come from the first vehicle alone. If it has 2 wheels and another selected
        // vehicle has 4, the last two of that other vehicle get no group here.
        for (std::size_t i = 0; i < vehicle.getWheels().size(); ++i)
            addWheelGroup(wheels, int(i));
    }

    void VehicleEditor::addWheelGroup(Property* wheels, int position)
    {
        // There is no range check, so `position` must be a valid index of the first vehicle. The
        // reference is used only to fill the rows; the handlers must not capture it, as it dangles
        // once the wheel list changes.
        const Wheel& wheel = static_cast<Vehicle*>(components.front())->getWheels()[std::size_t(position)];
        // Titles count from 1 while positions count from 0, so position 0 appears as "Wheel 1".
        auto* group = new Property(this, "Wheel " + std::to_string(position + 1));
        // Must stay an int, because positionOf asks for exactly that type.
        group->userData = position;
        group->setPopupMenu({"Remove"}, [this](TreeNode* row, int item) { onClickWheelPopup(row, item); });
        wheels->addChild(group);

        // Each value row under the group; the handler finds the wheel through the group.
        auto add = [this, group](auto* row, auto handler) {
            // The handler is captured by value, since it runs long after this function has
            // returned. The row has to be a direct child of the group: wheelPositionOfRow looks at
            // the immediate parent only, so an extra level in between would hide the position.
            row->setOnChange([this, handler](Property* r, auto v) { (this->*handler)(r, v); });
            group->addChild(row);
        };
        PropGameObject* object = addObjectSlot(
            "Connected object", objectByReference(wheel.connectedObjectName),
            [this](Property* row, GameObject* dropped) { onDropConnectedBody(row, dropped); }, {}, group);
        object->buttonIcon = MainWindow::loadEditorIcon("Hierarchy/empty.png");
        add(new PropBool(this, "Is Front Wheel", wheel.isFrontWheel), &VehicleEditor::onChangeIsFrontWheel);
        add(new PropVector3(this, "Connection Point", wheel.connectionPoint), &VehicleEditor::onChangeConnectionPoint);
        auto* autoButton = new PropButton(this, "", "Auto");
        autoButton->setOnClick([this](Property* row) { onClickAutoConfigure(row); });
        // The button also goes directly under the group, because its click handler finds the wheel
        // through the parent just as the value rows do.
        group->addChild(autoButton);
        add(new PropFloat(this, "Radius", wheel.radius), &VehicleEditor::onChangeRadius);
        add(new PropFloat(this, "Width", wheel.width), &VehicleEditor::onChangeWidth);
        add(new PropFloat(this, "Suspension Stiffness", wheel.suspensionStiffness),
            &VehicleEditor::onChangeSuspensionStiffness);
        add(new PropFloat(this, "Suspension Damping", wheel.suspensionDamping), &VehicleEditor::onChangeSuspensionDamping);
        add(new PropFloat(this, "Suspension Compression", wheel.suspensionCompression),
            &VehicleEditor::onChangeSuspensionCompression);
        add(new PropFloat(this, "Suspension Rest Length", wheel.suspensionRestLength),
            &VehicleEditor::onChangeSuspensionRestLength);
        add(new PropFloat(this, "Friction", wheel.friction), &VehicleEditor::onChangeFriction);
        add(new PropFloat(this, "Roll Influence", wheel.rollInfluence), &VehicleEditor::onChangeRollInfluence);
        add(new PropVector3(this, "Direction", wheel.direction), &VehicleEditor::onChangeDirection);
        add(new PropVector3(this, "Axle", wheel.axle), &VehicleEditor::onChangeAxle);
    }

    void VehicleEditor::onChangeInvertForward(Property*, bool value)
    {
        // The getter supplies each vehicle's old value and the setter applies a value, so this
        // change of the whole vehicle needs no wheel position and no undo functions of its own.
        recordChange<Vehicle>(
            "Change vehicle invert forward", value, [](const Vehicle& v) { return v.getInvertForward(); },
            [](Vehicle& v, bool b) { v.setInvertForward(b); });
    }

    void VehicleEditor::onChangeAxis(Property*, std::string item)
    {
        const auto& orders = axisOrders();
        const auto order = std::find_if(orders.begin(), orders.end(), [&](const AxisOrder& o) { return item == o.name; });
        // A text that matches no order ends here, before a step is recorded.
        if (order == orders.end())
            return;
        // The three axes travel as one vector, so a single undo brings all of them back together.
        // Going from "XYZ" to "ZYX" replaces (0, 1, 2) with (2, 1, 0).
        recordChange<Vehicle>("Change vehicle axis", order->axis, axisOf,
                              [](Vehicle& v, const glm::vec3& axis) { setAxis(v, axis); });
    }

    void VehicleEditor::onClickAddWheel(TreeNode*)
    {
        if (components.empty())
            return;
        UndoData* u = Edit::beginChange("Add vehicle wheel", &undoAddWheel, &redoAddWheel);
        u->objectData.resize(1);
        for (Component* c : components)
        {
            // Each vehicle copies its own last wheel, not that of the first vehicle. Lists of 4
            // and 2 wheels become 5 and 3, which is why the record needs the vehicles but no
            // position.
            appendWheel(*static_cast<Vehicle*>(c));
            u->objectData[0].push_back(c);
        }
        updateEditor();
    }

    void VehicleEditor::onClickWheelPopup(TreeNode* row, int item)
    {
        // The position comes from the clicked row itself, as the menu hangs on the group; the
        // value rows have to go through their parent instead.
        const int position = positionOf(row);
        const std::vector<Component*> edited = withWheel(components, position);
        // Item 0 is "Remove", the only entry of the menu set in addWheelGroup. New entries should
        // go behind it or this number has to change too.
        if (item == 0 && !edited.empty())
        {
            UndoData* u = Edit::beginChange("Remove vehicle wheel", &undoRemoveWheel, &redoRemoveWheel);
            keepPosition(*u, position);
            u->objectData.resize(1);
            for (Component* c : edited)
            {
                auto& wheels = static_cast<Vehicle*>(c)->getWheels();
                const Wheel& wheel = wheels[std::size_t(position)];
                u->objectData[0].push_back(c);
                // The settings must be stored before the erase below, because `wheel` refers into
                // the list and is invalid after it. The wheels behind the removed one move up:
                // with position 1 removed, the former position 2 becomes 1, so positions held by
                // the old groups no longer fit until the editor is updated.
                keepFields(u->stringData, c, wheel, removedStrings);
                keepFields(u->boolData, c, wheel, removedBools);
                keepFields(u->vec3Data, c, wheel, removedVectors);
                keepFields(u->floatData, c, wheel, removedFloats);
                wheels.erase(wheels.begin() + position);
            }
        }
        updateEditor();
    }

    void VehicleEditor::onDropConnectedBody(Property* row, GameObject* object)
    {
        // The slot is made to show the object first, independently of whether a vehicle is
        // changed. What the wheels store is the reference string, which addWheelGroup turns back
        // into an object for display.
        if (auto* slot = dynamic_cast<PropGameObject*>(row))
            slot->gameObject = object;
        changeWheel<std::string, &Wheel::connectedObjectName>(components, "Change vehicle wheel object",
                                                              wheelPositionOfRow(row), objectReference(object));
    }

    void VehicleEditor::onClickAutoConfigure(Property* row)
    {
        const int position = wheelPositionOfRow(row);
        const std::vector<Component*> edited = withWheel(components, position);
        if (edited.empty())
            return;
        UndoData* u = Edit::beginChange("Vehicle wheel auto configure", &undoAutoConfigure, &redoAutoConfigure);
        keepPosition(*u, position);
        // One map is enough here: it holds the old points, and redo computes the new ones again.
        auto& kept = Edit::values<glm::vec3>(*u, 1)[0];
        for (Component* c : edited)
        {
            auto& vehicle = *static_cast<Vehicle*>(c);
            // Read before autoConfigureWheel runs, or undo would restore the new point. wheelAt
            // cannot be null at this place, since withWheel has already left out vehicles without
            // the wheel.
            kept[c] = wheelAt(vehicle, position)->connectionPoint;
            vehicle.autoConfigureWheel(position);
        }
        updateEditor();
    }

    void VehicleEditor::onChangeIsFrontWheel(Property* row, bool value)
    {
        // Like the handlers below, this passes the new value through unchanged and ignores the
        // returned record. A row outside a wheel group yields position -1, and then nothing is
        // recorded.
        changeWheel<bool, &Wheel::isFrontWheel>(components, "Change vehicle wheel is front wheel",
                                                wheelPositionOfRow(row), value);
    }

    void VehicleEditor::onChangeConnectionPoint(Property* row, glm::vec3 value)
    {
        changeWheel<glm::vec3, &Wheel::connectionPoint>(components, "Change vehicle wheel connection point",
                                                        wheelPositionOfRow(row), value);
    }

    void VehicleEditor::onChangeDirection(Property* row, glm::vec3 value)
    {
        // The vector is stored as entered; it is not normalized here.
        changeWheel<glm::vec3, &Wheel::direction>(components, "Change vehicle wheel direction",
                                                  wheelPositionOfRow(row), value);
    }

    void VehicleEditor::onChangeAxle(Property* row, glm::vec3 value)
    {
        changeWheel<glm::vec3, &Wheel::axle>(components, "Change vehicle wheel axle", wheelPositionOfRow(row), value);
    }

    void VehicleEditor::onChangeRadius(Property* row, float value)
    {
        changeWheel<float, &Wheel::radius>(components, "Change vehicle wheel radius", wheelPositionOfRow(row), value);
    }

    void VehicleEditor::onChangeWidth(Property* row, float value)
    {
        changeWheel<float, &Wheel::width>(components, "Change vehicle wheel width", wheelPositionOfRow(row), value);
    }

    void VehicleEditor::onChangeSuspensionStiffness(Property* row, float value)
    {
        changeWheel<float, &Wheel::suspensionStiffness>(components, "Change vehicle wheel suspension stiffness",
                                                        wheelPositionOfRow(row), value);
    }

    void VehicleEditor::onChangeSuspensionDamping(Property* row, float value)
    {
        // Several suspension settings are floats, so naming the wrong member in the template
        // argument would still compile. Member and step text have to be checked together when a
        // handler is copied.
        changeWheel<float, &Wheel::suspensionDamping>(components, "Change vehicle wheel suspension damping",
                                                      wheelPositionOfRow(row), value);
    }

    void VehicleEditor::onChangeSuspensionCompression(Property* row, float value)
    {
        changeWheel<float, &Wheel::suspensionCompression>(components, "Change vehicle wheel suspension compression",
                                                          wheelPositionOfRow(row), value);
    }

    void VehicleEditor::onChangeSuspensionRestLength(Property* row, float value)
    {
        changeWheel<float, &Wheel::suspensionRestLength>(components, "Change vehicle wheel suspension rest length",
                                                         wheelPositionOfRow(row), value);
    }

    void VehicleEditor::onChangeFriction(Property* row, float value)
    {
        // The entered value replaces the old one on each vehicle; it is not applied as a
        // difference. With frictions 1 and 3 on two vehicles, entering 2 gives 2 on both, and undo
        // returns 1 and 3.
        changeWheel<float, &Wheel::friction>(components, "Change vehicle wheel friction", wheelPositionOfRow(row),
                                             value);
    }

    void VehicleEditor::onChangeRollInfluence(Property* row, float value)
    {
        changeWheel<float, &Wheel::rollInfluence>(components, "Change vehicle wheel roll influence",
                                                  wheelPositionOfRow(row), value);
    }
}
