/*
 * Shows a fixed page of usage text under a motto, with a close button. One table drives the notes:
 * the constructor walks it to create the labels, and Arrange walks it again to stack them. Loading
 * applies the skin and then arranges a second time, because the skin may change the label font
 * from which the line width and height are derived.
 */
#include "usage_notes_window.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "appstate/app_state.h"

namespace {

const QString kCaption = QStringLiteral("使用说明");
const QString kMotto = QStringLiteral("把握自己，把握人生，祝你早日成功！");

// Three paragraphs in lines of 34 characters; a paragraph's first line holds 32 and is set
// right, so that it starts two characters in.
struct NoteLine {
    // Names the form member that holds the label, so the constructor can fill it and Arrange can
    // find it again through the same entry.
    QLabel* FormSYSM::*label;
    const char16_t* text;
    bool right;
};
const NoteLine kLines[] = {
    {&FormSYSM::Label1, u"使用青禾日程表，需要先制定每日的作息时间表，尽使用每天的活动富有", true},
    {&FormSYSM::Label2, u"规律性；同时将所有活动内容或工作学习任务列入活动项目，这样就可以制定", false},
    {&FormSYSM::Label3, u"你的日程表了。", false},
    {&FormSYSM::Label4, u"日程表可以按日制定，也可以按项目制定。制定日程表时，如果原有时间", true},
    {&FormSYSM::Label6, u"已经排定其他内容，系统会自动列出或给予提示。", false},
    {&FormSYSM::Label5, u"最好在每周或每天固定的时间对制定的日程表及执行情况进行总结，将实", true},
    {&FormSYSM::Label7, u"际完成的内容填入日程表，没有完成的去掉。并按期进行统计分析，不断调整", false},
    {&FormSYSM::Label8, u"你的时间安排，将逐渐达到完美的境界。", false},
};
constexpr int kFullLine = 34;  // characters

}  // namespace

FormSYSM::FormSYSM(QWidget* parent) : ui::Form(parent) {
    setWindowTitle(kCaption);

    Label9 = new QLabel(kMotto, this);
    Label9->setStyleSheet(QStringLiteral("QLabel { color: rgb(0, 0, 255); }"));
    Label9->setAlignment(Qt::AlignCenter);
    for (const NoteLine& line : kLines) {
        QLabel* l = new QLabel(QString::fromUtf16(line.text), this);
        l->setAlignment((line.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        this->*line.label = l;
    }
    CmdEND = new QPushButton(QStringLiteral("关闭(&Q) "), this);
    CmdEND->setAutoDefault(true);
    Arrange();

    connect(CmdEND, &QPushButton::clicked, this, ui::Guarded([this] { CmdEND_Click(); }));
}

// Positions are computed from scratch, so this can run repeatedly, but the labels and the button
// must already exist.
void FormSYSM::Arrange() {
    // Every line gets the width of a full line in the font the skin leaves the labels.
    Label1->ensurePolished();
    const QFontMetrics fm(Label1->font());
    const int lineWidth = fm.horizontalAdvance(QString(kFullLine, QChar(0x4E2D))) + 2;
    const int lineHeight = fm.height() + 8;
    const int left = 24, top = 20;

    Label9->setGeometry(left, top, lineWidth, lineHeight);
    int y = top + lineHeight + 14;
    for (const NoteLine& line : kLines) {
        // The right flag also marks a paragraph's start. With a line height of 24, y begins at 58,
        // the first three lines take it to 130, and Label4 lands at 138.
        if (line.right && line.label != &FormSYSM::Label1) y += 8;  // air between paragraphs
        (this->*line.label)->setGeometry(left, y, lineWidth, lineHeight);
        y += lineHeight;
    }
    const int bw = 120, bh = 30;
    CmdEND->setGeometry(left + lineWidth - bw, y + 16, bw, bh);
    setFixedSize(left * 2 + lineWidth, y + 16 + bh + 20);
}

FormSYSM::~FormSYSM() = default;

void FormSYSM::Form_Load() {
    pd::ApplyCurrentSkin(Skin1, this);
    Arrange();
}

void FormSYSM::CmdEND_Click() { Unload(); }
