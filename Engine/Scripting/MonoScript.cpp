#include "Scripting/MonoScript.h"

#include "Scripting/APIManager.h"
#include "Serialization/ComponentKinds.h"

namespace GX
{
    void MonoScript::setClassName(const std::string& name)
    {
        className = name;
        destroyManagedObject();
        managedClass = APIManager::findScriptClass(name);
        if (managedClass)
            createManagedObject();
    }

    Component* MonoScript::onClone()
    {
        auto* copy = new MonoScript();
        copy->setEnabled(enabled);
        copy->setClassName(className);
        return copy;
    }

    void registerMonoScriptKind()
    {
        ComponentKind kind = ComponentKinds::define<MonoScript, SMonoScript>(
            "MonoScript", ComponentKinds::MonoScriptOrder, &SGameObject::monoScripts,
            [](MonoScript& script, SMonoScript& record) { record.className = script.getClassName(); },
            [](const SMonoScript& record, MonoScript& script, const ComponentLoadContext&) {
                script.setClassName(record.className);
                return std::function<void()>();
            });
        kind.clone = [](Component* component) { return component->onClone(); };
        ComponentKinds::add(std::move(kind));
    }
}
