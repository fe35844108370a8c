#pragma once

#include "foundation/TreeViewEx.h"

#include <QString>

#include <algorithm>
#include <vector>

class TTargetNode;

// One answer item of a tree question.
class TSourceNode
{
public:
    // Its position in the item list.
    int Index = 0;
    QString NodeCaption;
    // The node that shows it: in the choices list, or, once a single
    // instance tree holds it, in the structure tree.
    PVirtualNode TreeNode = nullptr;
    // Single instance: the structure node it is placed under.
    TTargetNode* BelongToNode = nullptr;
    // Single instance: where the correct answer puts it.
    TTargetNode* CorrectBelongToNode = nullptr;
};

// One structure node of a create-a-tree question, with the items placed
// under it (multiple instance) and those the correct answer puts there.
// The lists do not own the items.
class TTargetNode
{
public:
    int Index = 0;
    PVirtualNode TreeNode = nullptr;

    int HaveNodesCount() const { return int(FHaveNodes.size()); }
    int CorrectHaveNodesCount() const { return int(FCorrectHaveNodes.size()); }
    void AddToHaveNodesList(TSourceNode* ANode) { FHaveNodes.push_back(ANode); }
    void RemoveFromHaveNodesList(TSourceNode* ANode)
    {
        const auto found = std::find(FHaveNodes.begin(), FHaveNodes.end(), ANode);
        if (found != FHaveNodes.end())
            FHaveNodes.erase(found);
    }
    void ClearHaveNodesList() { FHaveNodes.clear(); }
    TSourceNode* GetHaveNode(int AIndex) const { return FHaveNodes.at(size_t(AIndex)); }
    void AddToCorrectHaveNodesList(TSourceNode* ANode) { FCorrectHaveNodes.push_back(ANode); }
    TSourceNode* GetCorrectHaveNode(int AIndex) const { return FCorrectHaveNodes.at(size_t(AIndex)); }

private:
    std::vector<TSourceNode*> FHaveNodes;
    std::vector<TSourceNode*> FCorrectHaveNodes;
};
