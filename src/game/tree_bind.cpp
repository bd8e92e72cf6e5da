/*
 * Makes the tree available to scripts as an object with drawing, animation, touch and inspection
 * methods. Each wrapper checks its script arguments, returns GM_EXCEPTION if one fails, and
 * otherwise forwards to the Tree or reads its skeleton directly. Calls that need random numbers
 * build a short-lived SceneryRandom from the thread's machine. Node and constraint indices handed
 * out by RandomLeafNode can be passed back to the node and constraint methods.
 */
#include "game/tree_bind.h"

#include <cmath>

#include "game/scenery_bind.h"
#include "game/scenery_random.h"
#include "game/tree.h"
#include "host/bindings.h"

namespace velm {

namespace {

// Tree(): arguments are ignored.
int NewTree(gmThread* t) {
    // Growing the tree reseeds the generator, so creating one also changes the numbers drawn
    // afterwards through the same generator.
    PushEngineObject(t, new Tree(SceneryRandom(t->GetMachine())));
    return GM_OK;
}

int Draw(gmThread*, Tree* tree) {
    tree->Draw();
    return GM_OK;
}

int DrawDebug(gmThread*, Tree* tree) {
    tree->DrawDebug();
    return GM_OK;
}

int DrawLeaves(gmThread*, Tree* tree) {
    tree->DrawLeaves();
    return GM_OK;
}

int DrawParticles(gmThread*, Tree* tree) {
    tree->DrawParticles();
    return GM_OK;
}

int DrawLeavesBoundingBox(gmThread*, Tree* tree) {
    tree->DrawLeavesBoundingBox();
    return GM_OK;
}

int ExplodeLeaveParticles(gmThread* t, Tree* tree) {
    tree->ExplodeLeaveParticles(SceneryRandom(t->GetMachine()));
    return GM_OK;
}

// Update(dt float): seconds.
int Update(gmThread* t, Tree* tree) {
    float dt;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &dt)) return GM_EXCEPTION;
    tree->Update(dt, SceneryRandom(t->GetMachine()));
    return GM_OK;
}

// Touch(position v2, velocity v2, n int): n is checked but not used; returns 0.
int Touch(gmThread* t, Tree* tree) {
    Vec2 position, velocity;
    int n;
    if (!gmCheckNumParams(t, 3) || !gmCheckV2(t, 0, &position) || !gmCheckV2(t, 1, &velocity) ||
        !gmCheckInt(t, 2, &n)) {
        return GM_EXCEPTION;
    }
    tree->Touch(position, velocity, SceneryRandom(t->GetMachine()));
    t->PushInt(0);
    return GM_OK;
}

// Takes a horizontal position in the tree's local space, where the root is at 0, so a script makes
// the trunk swing by passing a changing x.
int PulsateWind(gmThread* t, Tree* tree) {
    float x;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &x)) return GM_EXCEPTION;
    tree->PulsateWind(x);
    return GM_OK;
}

// Overwrites one node's position and leaves its pin value alone. The index is checked against the
// node count first, since the vector access below has no check of its own. The drawn outline
// follows at the next Update.
int SetNodePos(gmThread* t, Tree* tree) {
    size_t i;
    Vec2 p;
    if (!gmCheckNumParams(t, 2) || !CheckIndexParam(t, 0, tree->m_skeleton.m_nodes.size(), "node", &i) ||
        !gmCheckV2(t, 1, &p)) {
        return GM_EXCEPTION;
    }
    ConstraintNode& n = tree->m_skeleton.m_nodes[i];
    n.x = p.x;
    n.y = p.y;
    return GM_OK;
}

// RandomLeafNode(): {nodeIndex = int, constraintIndex = int} of a random tip.
int RandomLeafNode(gmThread* t, Tree* tree) {
    // Refers into the tree's own tip list, which stays unchanged after construction, so no copy is
    // needed while the table is filled.
    const Tree::Leaf& leaf = tree->RandomLeaf(SceneryRandom(t->GetMachine()));
    gmMachine* machine = t->GetMachine();
    gmTableObject* result = gmNewTable(machine);
    // On the stack at once, so it is reachable while it fills.
    t->PushTable(result);
    result->Set(machine, gmVariable::String(gmNewString(machine, "nodeIndex")),
                gmVariable::Int(static_cast<int>(leaf.node)));
    result->Set(machine, gmVariable::String(gmNewString(machine, "constraintIndex")),
                gmVariable::Int(static_cast<int>(leaf.constraint)));
    return GM_OK;
}

// Asks the skeleton for the length, while ConstraintRestLength reads a stored value; a script can
// compare the two to see how far a branch is stretched or squeezed.
int ConstraintActiveLength(gmThread* t, Tree* tree) {
    size_t i;
    if (!gmCheckNumParams(t, 1) || !CheckIndexParam(t, 0, tree->m_skeleton.m_constraints.size(), "constraint", &i))
        return GM_EXCEPTION;
    t->PushFloat(tree->m_skeleton.ActiveLength(static_cast<uint32_t>(i)));
    return GM_OK;
}

// The rest length is the distance between the two nodes when the tree was grown; moving nodes
// later does not change it.
int ConstraintRestLength(gmThread* t, Tree* tree) {
    size_t i;
    if (!gmCheckNumParams(t, 1) || !CheckIndexParam(t, 0, tree->m_skeleton.m_constraints.size(), "constraint", &i))
        return GM_EXCEPTION;
    t->PushFloat(tree->m_skeleton.m_constraints[i].restLength);
    return GM_OK;
}

// Replaces the start colour only, yellow by default; particles still head for the white end colour
// set by the constructor.
int SetParticlesColor(gmThread* t, Tree* tree) {
    Vec3 c;
    if (!gmCheckNumParams(t, 1) || !gmCheckV3(t, 0, &c)) return GM_EXCEPTION;
    tree->m_particles->m_colorStart = c;
    return GM_OK;
}

const gmFunctionEntry kTreeMethods[] = {
    {"Draw", gmMethod<Tree, Draw>, nullptr},
    {"DrawDebug", gmMethod<Tree, DrawDebug>, nullptr},
    {"DrawLeaves", gmMethod<Tree, DrawLeaves>, nullptr},
    {"DrawParticles", gmMethod<Tree, DrawParticles>, nullptr},
    {"DrawLeavesBoundingBox", gmMethod<Tree, DrawLeavesBoundingBox>, nullptr},
    {"ExplodeLeaveParticles", gmMethod<Tree, ExplodeLeaveParticles>, nullptr},
    {"Update", gmMethod<Tree, Update>, nullptr},
    {"Touch", gmMethod<Tree, Touch>, nullptr},
    {"PulsateWind", gmMethod<Tree, PulsateWind>, nullptr},
    {"GetNodePos", gmMethod<Tree, GetNodePos<Tree>>, nullptr},
    {"SetNodePos", gmMethod<Tree, SetNodePos>, nullptr},
    {"RandomLeafNode", gmMethod<Tree, RandomLeafNode>, nullptr},
    {"ConstraintActiveLength", gmMethod<Tree, ConstraintActiveLength>, nullptr},
    {"ConstraintRestLength", gmMethod<Tree, ConstraintRestLength>, nullptr},
    {"SetParticlesColor", gmMethod<Tree, SetParticlesColor>, nullptr},
};

// The entry count is taken from the table itself, so a method added above needs no other change
// here.
const EngineType kTreeType = {"Tree", NewTree, kTreeMethods, gmCountOf(kTreeMethods)};

}  // namespace

void RegisterTreeType(gmMachine* machine) {
    RegisterEngineType<Tree>(machine, kTreeType);
}

}  // namespace velm
