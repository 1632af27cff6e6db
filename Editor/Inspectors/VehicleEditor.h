#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    class TreeNode;

    // The inspector of vehicles: the forward inversion, the axis order and the
    // wheel list of the first vehicle, one group per wheel. A wheel is addressed
    // by its position, so an edit of the first vehicle's wheel n goes to wheel n
    // of every selected vehicle that has one.
    class VehicleEditor : public ComponentEditor
    {
    public:
        // The axis orders offered, in combo order, with the (right, up, forward) axis numbers each stands for.
        struct AxisOrder
        {
            const char* name;
            glm::vec3 axis;
        };
        static const std::vector<AxisOrder>& axisOrders();
        // The index of the order whose vector equals `axis` exactly; 0 ("XYZ") when none does.
        static int axisOrderIndex(const glm::vec3& axis);

        // Stores the vehicles, then builds the rows and the wheel groups from the first vehicle.
        void init(std::vector<Component*> list) override;

    private:
        void onChangeInvertForward(Property* row, bool value);
        void onChangeAxis(Property* row, std::string item);

        void onClickAddWheel(TreeNode* row);
        void onClickWheelPopup(TreeNode* row, int item);
        void onDropConnectedBody(Property* row, GameObject* object);
        void onClickAutoConfigure(Property* row);
        void onChangeIsFrontWheel(Property* row, bool value);
        void onChangeConnectionPoint(Property* row, glm::vec3 value);
        void onChangeDirection(Property* row, glm::vec3 value);
        void onChangeAxle(Property* row, glm::vec3 value);
        void onChangeRadius(Property* row, float value);
        void onChangeWidth(Property* row, float value);
        void onChangeSuspensionStiffness(Property* row, float value);
        void onChangeSuspensionDamping(Property* row, float value);
        void onChangeSuspensionCompression(Property* row, float value);
        void onChangeSuspensionRestLength(Property* row, float value);
        void onChangeFriction(Property* row, float value);
        void onChangeRollInfluence(Property* row, float value);

        // The wheel group under "Wheels" for the first vehicle's wheel at `position`.
        void addWheelGroup(Property* wheels, int position);
    };

    // A new vehicle inspector (the object inspector's maker for "Vehicle").
    ComponentEditor* newVehicleEditor();
}
