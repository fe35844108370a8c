#pragma once

#include "foundation/QorUIStateForm.h"

#include <QRect>

#include <functional>

class TTreeViewEx;
class TVirtualNode;

// The Connectors tool window: a child window of the drop-and-connect
// canvas with a small caption it draws itself and the list of connectors
// below it. Releasing a button over a connector fires OnConnectorSelected
// with the connector's index (the node's tag); over empty space nothing.
class TDropAndConnectConnectorsForm : public TQorUIStateForm {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 182;
    static constexpr int kClientHeight = 150;

    explicit TDropAndConnectConnectorsForm(QWidget* AOwner);

    // The caption strip, in the window's coordinates.
    QRect CaptionRect() const;

    TTreeViewEx* ConnectionsTree = nullptr;
    std::function<void(int AConnectorIndex)> OnConnectorSelected;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A child window: Escape does not close it.
    void reject() override { }

private:
    void ConnectionsTreeMouseUp(Qt::MouseButton AButton, const QPoint& APoint, TVirtualNode* ANode);
};
