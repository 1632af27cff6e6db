#include "Shell/MainWindow.h"

// Creation, deletion and add-component commands of the main window.

namespace GX
{
    void MainWindow::addGameObjectUndo(std::vector<GameObject*>, std::string) {}
    void MainWindow::deleteGameObjectUndo(std::vector<GameObject*>) {}
    void MainWindow::addComponentUndo(std::vector<Component*>) {}

    GameObject* MainWindow::createEmptyObject(std::string, bool, bool) { return nullptr; }
    void MainWindow::createPrimitive(std::string, bool) {}
    GameObject* MainWindow::createUIObject(std::string, bool) { return nullptr; }
    void MainWindow::onCreateClouds() {}
    void MainWindow::onCreateImage(bool) {}
    void MainWindow::onCreateText(bool) {}
    void MainWindow::onCreateButton(bool) {}
    void MainWindow::onCreateTextInput(bool) {}
    void MainWindow::onCreateMask(bool) {}

    bool MainWindow::componentExists(GameObject*, std::string, bool) { return false; }
    void MainWindow::onAddCamera(bool) {}
    void MainWindow::onAddDecalRenderer(bool) {}
    void MainWindow::onAddLight(bool) {}
    void MainWindow::onAddAudioListener(bool) {}
    void MainWindow::onAddAudioSource(bool) {}
    void MainWindow::onAddParticleSystem(bool) {}
    void MainWindow::onAddWater(bool) {}
    void MainWindow::onAddCanvas(bool) {}
    void MainWindow::onAddImage(bool) {}
    void MainWindow::onAddText(bool) {}
    void MainWindow::onAddButton(bool) {}
    void MainWindow::onAddTextInput(bool) {}
    void MainWindow::onAddMask(bool) {}
    void MainWindow::onAddSpline(bool) {}
    void MainWindow::onAddVideoPlayer(bool) {}
    void MainWindow::onAddCSGModel(bool) {}
    void MainWindow::onAddCSGBrush(bool) {}
    void MainWindow::onAddMeshRenderer() {}
    void MainWindow::onAddRigidBody() {}
    void MainWindow::onAddBoxCollider() {}
    void MainWindow::onAddSphereCollider() {}
    void MainWindow::onAddCapsuleCollider() {}
    void MainWindow::onAddMeshCollider() {}
    void MainWindow::onAddTerrainCollider() {}
    void MainWindow::onAddFixedJoint() {}
    void MainWindow::onAddHingeJoint() {}
    void MainWindow::onAddConeTwistJoint() {}
    void MainWindow::onAddFreeJoint() {}
    void MainWindow::onAddVehicle() {}
    void MainWindow::onAddNavMeshAgent() {}
    void MainWindow::onAddNavMeshObstacle() {}
    void MainWindow::onAddAnimation() {}
    void MainWindow::onAddScript(std::string) {}
    void MainWindow::onAddTerrain(bool, bool) {}

    void MainWindow::onDelete() {}
    void MainWindow::onDuplicate() {}
    void MainWindow::onExportSelected() {}
    void MainWindow::exportObjects(std::vector<GameObject*>) {}
    void MainWindow::copyRenderImage() {}
    void MainWindow::onDropFile(const std::string&, int, int) {}
}
