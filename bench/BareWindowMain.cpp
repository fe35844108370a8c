// The yardstick of the client's start-up: a bare main window with a toolbar
// and a list view, nothing else. With --share-opengl-contexts it sets that
// one application attribute first, to show what the attribute alone costs.

#include <QApplication>
#include <QListView>
#include <QMainWindow>
#include <QStringListModel>
#include <QToolBar>

#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--share-opengl-contexts") == 0)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QMainWindow window;
    QToolBar* toolBar = window.addToolBar(QStringLiteral("Main"));
    for (const char* name : { "Connect", "Refresh", "Begin", "Exit" })
        toolBar->addAction(QString::fromLatin1(name));
    auto* list = new QListView(&window);
    list->setModel(new QStringListModel({ QStringLiteral("Networking 101"), QStringLiteral("Operating systems") }, list));
    window.setCentralWidget(list);
    window.resize(640, 480);
    window.show();
    return QApplication::exec();
}
