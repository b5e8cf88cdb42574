// The skin loader: any file named as the skin is read and applied to a window with the kinds of
// control the program has, which is then polished and painted.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "appstate/app_state.h"
#include "components/skin.h"
#include "fuzz_support.h"

namespace {
// One window serves all inputs, so each skin is applied to controls that earlier skins have
// already been applied to.
QWidget* g_window = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Init(argc, argv);
    g_window = new QWidget;
    // Adding a control to this layout makes it a child of the window, so the window owns them all.
    auto* layout = new QVBoxLayout(g_window);
    layout->addWidget(new QLabel(QStringLiteral("标签")));
    layout->addWidget(new QPushButton(QStringLiteral("保存(&S)")));
    layout->addWidget(new QLineEdit(QStringLiteral("文字")));
    layout->addWidget(new QPlainTextEdit(QStringLiteral("两行\n文字")));
    auto* list = new QListWidget;
    list->addItems({QStringLiteral("读书"), QStringLiteral("跑步")});
    layout->addWidget(list);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("1-工作"), QStringLiteral("2-学习")});
    layout->addWidget(combo);
    layout->addWidget(new QCheckBox(QStringLiteral("完成")));
    g_window->resize(300, 400);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = fuzz::Scratch("fuzz.SKN");
    fuzz::WriteFile(path, data, size);
    // The path stays the same for each input; only the file's bytes change.
    pd::SetSkinFile(path);
    ui::Skin skin;
    pd::ApplyCurrentSkin(skin, g_window);
    // The image has the window's own size, 300 by 400, so the whole window is painted.
    QImage image(g_window->size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    // Paints the window and its children into the image without showing it on a screen, so the
    // styled controls really run their paint code.
    g_window->render(&painter);
    return 0;
}
