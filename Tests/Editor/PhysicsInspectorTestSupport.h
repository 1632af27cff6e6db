#pragma once

// The physics inspectors' fixture: the inspector test over a scratch project,
// and a switch into a running game with a physics world, in which components
// build their live bodies.

#include <string>

#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "InspectorTestSupport.h"
#include "Navigation/NavigationManager.h"
#include "Physics/PhysicsManager.h"

namespace TestSupport
{
    class PhysicsInspector : public TestSupport::InspectorTest
    {
    protected:
        void TearDown() override
        {
            TestSupport::InspectorTest::TearDown();
            GX::Engine::getSingleton()->isRuntime = savedRuntime;
        }
        void afterSceneCleared() override
        {
            if (!running)
                return;
            GX::NavigationManager::clear();
            GX::PhysicsManager::shutdown();
        }

        // From here on components build their bodies as in a running game.
        void runGame()
        {
            savedRuntime = GX::Engine::getSingleton()->isRuntime;
            GX::PhysicsManager::init();
            GX::Engine::getSingleton()->isRuntime = true;
            running = true;
        }
        // A new component of type C added to the object.
        template <class C>
        C* on(GX::GameObject* object)
        {
            auto* component = new C();
            object->addComponent(component);
            return component;
        }
        GX::GameObject* objectOf(GX::Component* c) { return c->getGameObject(); }
        static GX::GameObject* objectNamed(const std::string& name)
        {
            for (GX::GameObject* object : GX::Engine::getSingleton()->getGameObjects())
                if (object->getName() == name)
                    return object;
            return nullptr;
        }

        // Flips one check box of a three-flag row as the widget does and reports the row's flags.
        void clickFlag(const std::string& label, int axis)
        {
            auto* flags = row<GX::PropBool3>(label);
            ASSERT_NE(flags, nullptr);
            flags->values[axis] = !flags->values[axis];
            flags->onChange(flags, flags->values);
            frame();
        }
        void clickBool(const std::string& label)
        {
            frame();  // rows rebuilt by the last change are drawn once before their place is known
            ASSERT_NE(row(label), nullptr) << label;
            ui->click(valueColumn(row(label), 10.0f), draw());
            frame();
        }

        bool running = false;
        bool savedRuntime = false;
    };
}
