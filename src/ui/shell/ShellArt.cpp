/*
 * Draws the shell's pictures with QPainter rather than loading image files. Each pictogram is a
 * set of outline strokes placed by hand on a 100-unit square canvas, chosen by the switch in
 * paint. pictogram scales that canvas to the requested pixel size and sets one round-capped pen
 * with no brush before calling paint. functionIcon and centrePicture draw a white pictogram over a
 * gradient in the given tile colour. splashPicture and backgroundTile are painted straight onto
 * fixed-size pixmaps.
 */
#include "shell/ShellArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace qv::ui::art {

namespace {

// All pictograms are drawn on a 100 x 100 canvas.
void drawDocument(QPainter &p, QRectF r)
{
    // A page outline with its top-right corner cut diagonally by 14 units. For example, r = {22,
    // 12, 56, 76} runs along the top from (22, 12) to (64, 12) and then down to (78, 26).
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 14, r.top());
    path.lineTo(r.right(), r.top() + 14);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.drawPath(path);
}

// Draws count horizontal lines starting at y, each step below the last. For example, y = 36, count
// 4 and step 11 give lines at 36, 47, 58 and 69.
void drawLines(QPainter &p, qreal x1, qreal x2, qreal y, int count, qreal step = 10)
{
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(x1, y + i * step), QPointF(x2, y + i * step));
}

void drawMagnifier(QPainter &p, QPointF c, qreal r)
{
    // The handle starts 0.7r along each axis from the centre, almost exactly on the rim since
    // 0.7·√2 ≈ 0.99, and ends at 1.7r.
    p.drawEllipse(c, r, r);
    p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.7, r * 1.7));
}

void drawCheck(QPainter &p, QPointF o, qreal s)
{
    // A tick from o: down-right to 0.35s on each axis, then up to s across and 0.45s above o,
    // since y grows downwards.
    QPainterPath path;
    path.moveTo(o);
    path.lineTo(o + QPointF(s * 0.35, s * 0.35));
    path.lineTo(o + QPointF(s, -s * 0.45));
    p.drawPath(path);
}

void drawCalendar(QPainter &p, QRectF r)
{
    // A header band 16 units below the top, and two ring marks 16 units in from each side that
    // cross the top edge from 6 above to 6 below.
    p.drawRoundedRect(r, 6, 6);
    p.drawLine(QPointF(r.left(), r.top() + 16), QPointF(r.right(), r.top() + 16));
    p.drawLine(QPointF(r.left() + 16, r.top() - 6), QPointF(r.left() + 16, r.top() + 6));
    p.drawLine(QPointF(r.right() - 16, r.top() - 6), QPointF(r.right() - 16, r.top() + 6));
}

void drawBook(QPainter &p, QRectF r)
{
    p.drawRoundedRect(r, 4, 4);
    p.drawLine(QPointF(r.left() + 10, r.top()), QPointF(r.left() + 10, r.bottom()));
}

void drawOpenBook(QPainter &p)
{
    // Two pages meeting at the spine x = 50, each with curved top and bottom edges joined by a
    // straight outer edge at x = 12 or x = 88.
    QPainterPath left, right;
    left.moveTo(50, 30);
    left.cubicTo(38, 22, 22, 22, 12, 26);
    left.lineTo(12, 78);
    left.cubicTo(22, 74, 38, 74, 50, 82);
    right.moveTo(50, 30);
    right.cubicTo(62, 22, 78, 22, 88, 26);
    right.lineTo(88, 78);
    right.cubicTo(78, 74, 62, 74, 50, 82);
    p.drawPath(left);
    p.drawPath(right);
    p.drawLine(QPointF(50, 30), QPointF(50, 82));
}

void drawBars(QPainter &p, const QList<qreal> &heights)
{
    // The bars share 70 units starting at x = 15 and stand on y = 84. Each slot is w wide, and
    // each bar is w − 6 wide and set 2 in. With four heights w = 17.5, so the first bar spans x 17
    // to 28.5.
    const qreal w = 70.0 / heights.size();
    for (int i = 0; i < heights.size(); ++i)
        p.drawRect(QRectF(15 + i * w + 2, 84 - heights[i], w - 6, heights[i]));
    p.drawLine(QPointF(12, 86), QPointF(88, 86));
}

void drawCylinder(QPainter &p, QRectF r)
{
    // e is the half-height of the elliptical top; the side lines run between the centres of the
    // top and bottom ellipses.
    const qreal e = 10;
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), e * 2));
    p.drawLine(QPointF(r.left(), r.top() + e), QPointF(r.left(), r.bottom() - e));
    p.drawLine(QPointF(r.right(), r.top() + e), QPointF(r.right(), r.bottom() - e));
    // Angles are in sixteenths of a degree. A start of 180° with a 180° span is the lower half of
    // the ellipse, used for the bottom rim and a middle band.
    p.drawArc(QRectF(r.left(), r.bottom() - 2 * e, r.width(), 2 * e), 180 * 16, 180 * 16);
    p.drawArc(QRectF(r.left(), r.center().y() - e, r.width(), 2 * e), 180 * 16, 180 * 16);
}

void drawPerson(QPainter &p, QPointF head, qreal s)
{
    // The head has radius 0.45s. The shoulders are the upper half of a circle 2s across whose top
    // sits 0.6s below the head centre.
    p.drawEllipse(head, s * 0.45, s * 0.45);
    p.drawArc(QRectF(head.x() - s, head.y() + s * 0.6, 2 * s, 2 * s), 0, 180 * 16);
}

void drawArrow(QPainter &p, QPointF from, QPointF to)
{
    p.drawLine(from, to);
    // d is the unit direction and n is d turned 90°; each head stroke goes back 10 units along d
    // and 8 to one side. from and to must differ for the length to be non-zero.
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF n(-d.y(), d.x());
    p.drawLine(to, to - d * 10 + n * 8);
    p.drawLine(to, to - d * 10 - n * 8);
}

void drawText(QPainter &p, QRectF r, const QString &text, int px)
{
    // The bold pixel size stays set on the painter after this call, so later text from the same
    // painter inherits it unless the font is set again.
    QFont f = p.font();
    f.setPixelSize(px);
    f.setBold(true);
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, text);
}

void paint(QPainter &p, Picture picture)
{
    // Every case strokes with the caller's pen and no fill, in canvas units.
    switch (picture) {
    case Picture::Voucher:
        drawDocument(p, {22, 12, 56, 76});
        drawLines(p, 32, 68, 36, 4, 11);
        break;
    case Picture::Search:
        drawDocument(p, {16, 10, 50, 70});
        drawLines(p, 26, 54, 30, 3, 10);
        drawMagnifier(p, {62, 62}, 14);
        break;
    case Picture::Review:
        drawDocument(p, {20, 10, 56, 78});
        drawCheck(p, {32, 54}, 34);
        break;
    case Picture::CloseMonth:
        drawCalendar(p, {16, 22, 68, 64});
        drawCheck(p, {34, 64}, 30);
        break;
    case Picture::DailySheet:
        drawCalendar(p, {16, 22, 68, 64});
        drawText(p, {16, 40, 68, 44}, QStringLiteral("日"), 30);
        break;
    case Picture::Journal:
        drawBook(p, {24, 12, 52, 76});
        drawText(p, {34, 12, 42, 76}, QStringLiteral("记"), 28);
        break;
    case Picture::DetailLedger:
        drawOpenBook(p);
        drawLines(p, 20, 42, 40, 3, 10);
        drawLines(p, 58, 80, 40, 3, 10);
        break;
    case Picture::GeneralLedger:
        drawBook(p, {14, 54, 72, 16});
        drawBook(p, {18, 36, 64, 16});
        drawBook(p, {22, 18, 56, 16});
        break;
    case Picture::BalanceSheet:
        // A balance: an upright post, a beam at y = 28, a base, and two pans, each hung from a
        // beam end by two lines.
        p.drawLine(QPointF(50, 14), QPointF(50, 84));
        p.drawLine(QPointF(18, 28), QPointF(82, 28));
        p.drawLine(QPointF(34, 84), QPointF(66, 84));
        p.drawArc(QRectF(8, 40, 24, 16), 180 * 16, 180 * 16);
        p.drawArc(QRectF(68, 40, 24, 16), 180 * 16, 180 * 16);
        p.drawLine(QPointF(18, 28), QPointF(10, 48));
        p.drawLine(QPointF(18, 28), QPointF(30, 48));
        p.drawLine(QPointF(82, 28), QPointF(70, 48));
        p.drawLine(QPointF(82, 28), QPointF(90, 48));
        break;
    case Picture::IncomeStatement:
        // Four bars under an arrow rising to the upper right.
        drawBars(p, {30, 50, 40, 62});
        drawArrow(p, {18, 50}, {80, 16});
        break;
    case Picture::Summary:
        p.drawRect(QRectF(14, 16, 72, 68));
        drawLines(p, 14, 86, 33, 3, 17);
        p.drawLine(QPointF(40, 16), QPointF(40, 84));
        break;
    case Picture::Receivables:
        drawArrow(p, {16, 36}, {84, 36});
        drawArrow(p, {84, 64}, {16, 64});
        break;
    case Picture::Funds:
        // Four stacked coins 14 units apart, the bottom one spanning y 66 to 84, with a yuan sign
        // above them.
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QRectF(22, 66 - i * 14, 56, 18));
        drawText(p, {22, 20, 56, 30}, QStringLiteral("¥"), 26);
        break;
    case Picture::Budget:
        drawBars(p, {24, 44, 64, 36});
        break;
    case Picture::Cheque:
        p.drawRoundedRect(QRectF(10, 26, 80, 48), 5, 5);
        drawLines(p, 20, 56, 42, 2, 14);
        p.drawRect(QRectF(62, 38, 18, 22));
        break;
    case Picture::Department:
        p.drawRect(QRectF(38, 12, 24, 18));
        p.drawRect(QRectF(10, 66, 24, 18));
        p.drawRect(QRectF(66, 66, 24, 18));
        p.drawLine(QPointF(50, 30), QPointF(50, 48));
        p.drawLine(QPointF(22, 48), QPointF(78, 48));
        p.drawLine(QPointF(22, 48), QPointF(22, 66));
        p.drawLine(QPointF(78, 48), QPointF(78, 66));
        break;
    case Picture::Undo:
        // The negative span runs clockwise for 270° from twelve o'clock and leaves the upper-left
        // quarter open; the arrowhead sits near the top at (52, 26).
        p.drawArc(QRectF(22, 26, 56, 56), 90 * 16, -270 * 16);
        drawArrow(p, {40, 28}, {52, 26});
        break;
    case Picture::Renumber:
        drawText(p, {8, 20, 84, 60}, QStringLiteral("123"), 34);
        drawArrow(p, {18, 82}, {82, 82});
        break;
    case Picture::Backup:
    // Backup and Restore share the cylinder and differ only in the arrow: pointing up away from
    // the top for backup, down onto it for restore.
    case Picture::Restore:
        drawCylinder(p, {20, 40, 60, 48});
        if (picture == Picture::Backup)
            drawArrow(p, {50, 36}, {50, 8});
        else
            drawArrow(p, {50, 8}, {50, 36});
        break;
    case Picture::Skin:
        p.drawEllipse(QRectF(12, 16, 76, 68));
        p.drawEllipse(QPointF(34, 36), 6, 6);
        p.drawEllipse(QPointF(54, 30), 6, 6);
        p.drawEllipse(QPointF(70, 44), 6, 6);
        p.drawEllipse(QPointF(36, 62), 8, 8);
        break;
    case Picture::AccountSets:
        drawCylinder(p, {12, 30, 40, 50});
        // Two overlapping cylinders, the right one 12 units higher.
        drawCylinder(p, {48, 18, 40, 50});
        break;
    case Picture::Accounts:
        p.drawRect(QRectF(14, 12, 26, 16));
        p.drawRect(QRectF(52, 42, 34, 14));
        p.drawRect(QRectF(52, 70, 34, 14));
        p.drawLine(QPointF(27, 28), QPointF(27, 77));
        p.drawLine(QPointF(27, 49), QPointF(52, 49));
        p.drawLine(QPointF(27, 77), QPointF(52, 77));
        break;
    case Picture::Users:
        // Two figures, the one behind smaller and lower.
        drawPerson(p, {36, 34}, 18);
        drawPerson(p, {66, 42}, 14);
        break;
    case Picture::Settlement:
        p.drawRoundedRect(QRectF(10, 24, 80, 52), 7, 7);
        p.drawLine(QPointF(10, 38), QPointF(90, 38));
        p.drawLine(QPointF(20, 62), QPointF(48, 62));
        break;
    case Picture::Currency:
        drawText(p, {6, 14, 50, 60}, QStringLiteral("$"), 40);
        // Two large glyphs whose boxes overlap between x 44 and 56.
        drawText(p, {44, 28, 50, 60}, QStringLiteral("¥"), 40);
        break;
    case Picture::CommonSummary:
        p.drawRoundedRect(QRectF(12, 18, 76, 56), 8, 8);
        p.drawLine(QPointF(30, 74), QPointF(24, 88));
        drawLines(p, 24, 76, 36, 3, 12);
        break;
    case Picture::CommonVoucher:
        drawDocument(p, {30, 10, 52, 64});
        drawDocument(p, {18, 24, 52, 66});
        drawLines(p, 26, 60, 48, 3, 10);
        break;
    case Picture::Cleanup:
        p.drawLine(QPointF(20, 24), QPointF(80, 24));
        p.drawLine(QPointF(40, 24), QPointF(42, 14));
        p.drawLine(QPointF(42, 14), QPointF(58, 14));
        p.drawLine(QPointF(58, 14), QPointF(60, 24));
        p.drawRect(QRectF(26, 30, 48, 56));
        drawLines(p, 38, 38, 40, 1);
        p.drawLine(QPointF(38, 40), QPointF(38, 76));
        p.drawLine(QPointF(50, 40), QPointF(50, 76));
        p.drawLine(QPointF(62, 40), QPointF(62, 76));
        break;
    case Picture::Notes:
        p.drawRect(QRectF(20, 14, 60, 72));
        drawLines(p, 28, 72, 32, 5, 10);
        p.drawLine(QPointF(60, 86), QPointF(80, 66));
        break;
    case Picture::Password:
        p.drawEllipse(QPointF(32, 50), 16, 16);
        // A key: a ring of radius 16, a shaft to x = 88 and two teeth of different lengths.
        p.drawLine(QPointF(48, 50), QPointF(88, 50));
        p.drawLine(QPointF(76, 50), QPointF(76, 64));
        p.drawLine(QPointF(86, 50), QPointF(86, 60));
        break;
    case Picture::ChangeOperator:
        drawPerson(p, {30, 30}, 14);
        drawPerson(p, {70, 52}, 14);
        drawArrow(p, {52, 22}, {76, 22});
        drawArrow(p, {48, 82}, {24, 82});
        break;
    case Picture::Help:
        p.drawEllipse(QRectF(12, 12, 76, 76));
        drawText(p, {12, 12, 76, 76}, QStringLiteral("?"), 50);
        break;
    case Picture::Exit:
        p.drawArc(QRectF(20, 22, 60, 60), 120 * 16, -240 * 16);
        p.drawLine(QPointF(50, 12), QPointF(50, 50));
        break;
    case Picture::Lock:
        p.drawRoundedRect(QRectF(22, 44, 56, 44), 6, 6);
        // The shackle is the upper half of an ellipse spanning x 32 to 68 with its ends at y = 40.
        // Short stubs bring those ends down to the body's top at y = 44.
        p.drawArc(QRectF(32, 14, 36, 52), 0, 180 * 16);
        p.drawLine(QPointF(32, 40), QPointF(32, 44));
        p.drawLine(QPointF(68, 40), QPointF(68, 44));
        p.drawEllipse(QPointF(50, 62), 5, 5);
        break;
    }
}

} // namespace

QPixmap pictogram(Picture picture, const QColor &ink, int size)
{
    // A transparent fill, so only the strokes show on whatever the pixmap is drawn over.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Maps the 100-unit canvas onto size pixels. For size 92 the factor is 0.92, so the 6-unit pen
    // becomes about 5.5 pixels wide.
    p.scale(size / 100.0, size / 100.0);
    QPen pen(ink, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    paint(p, picture);
    return pm;
}

QIcon functionIcon(Picture picture, const QColor &tile)
{
    // The icon is 128 px. Its pictogram is drawn at 92 px, the inner area after an 18 px margin,
    // so it lands there without rescaling.
    const int size = 128;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient from a lighter to a darker shade of the tile colour, outlined in a
    // darker shade still.
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, tile.lighter(135));
    g.setColorAt(1, tile.darker(115));
    p.setPen(QPen(tile.darker(140), 2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(4, 4, size - 8, size - 8), 22, 22);
    // A soft gloss over the upper half.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    // The gloss covers y 8 to 64, the upper half, in white at alpha 40.
    p.drawRoundedRect(QRectF(8, 8, size - 16, size / 2.0 - 8), 18, 18);
    p.drawPixmap(QRect(18, 18, size - 36, size - 36), pictogram(picture, Qt::white, size - 36));
    // end() finishes painting on pm before the icon is built from it.
    p.end();
    return QIcon(pm);
}

QPixmap splashPicture()
{
    // No transparent fill is needed, because the gradient below covers the whole pixmap.
    QPixmap pm(700, 320);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient sky(0, 0, 700, 320);
    sky.setColorAt(0, QColor(0x0e, 0x3a, 0x6b));
    sky.setColorAt(1, QColor(0x3f, 0x8f, 0xc9));
    p.fillRect(pm.rect(), sky);
    // Ledger paper on the right, with ruled lines and a column of figures.
    p.save();
    p.translate(505, 40);
    p.rotate(8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRoundedRect(QRectF(0, 0, 190, 230), 8, 8);
    p.setPen(QPen(QColor(0x9d, 0xc3, 0xe6), 1.5));
    // Ruled lines every 18 px from y 30 to 210. The vertical line at x = 120 starts the column of
    // figures.
    for (int y = 30; y < 220; y += 18)
        p.drawLine(12, y, 178, y);
    p.setPen(QPen(QColor(0xd0, 0x50, 0x50), 1.5));
    p.drawLine(120, 12, 120, 218);
    p.setPen(QColor(0x33, 0x44, 0x55));
    QFont small = p.font();
    small.setPixelSize(12);
    p.setFont(small);
    const char *figures[] = {"1,280.00", "356.40", "12,000.00", "86.50", "4,410.00", "725.00", "19,857.90"};
    // Figure i sits in the row starting at y = 26 + 18i, right-aligned in the 62 px between the
    // column line and the sheet's margin.
    for (int i = 0; i < 7; ++i)
        p.drawText(QRectF(120, 14 + i * 18 + 12, 62, 18), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromLatin1(figures[i]));
    p.restore();
    // Rising bars at the lower left.
    p.setPen(Qt::NoPen);
    // Five bars 34 px apart standing on y = 300, each more opaque than the last, from alpha 60 to
    // 160.
    const int heights[] = {40, 64, 52, 88, 110};
    for (int i = 0; i < 5; ++i) {
        p.setBrush(QColor(255, 255, 255, 60 + i * 25));
        p.drawRoundedRect(QRectF(40 + i * 34, 300 - heights[i], 24, heights[i]), 3, 3);
    }
    // Title.
    QFont title = p.font();
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The title and subtitle sit at the left, clear of the rotated sheet that begins near x = 505.
    p.drawText(QRectF(40, 50, 440, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvane财务管理系统"));
    QFont sub = p.font();
    sub.setPixelSize(18);
    sub.setBold(false);
    p.setFont(sub);
    p.setPen(QColor(0xdd, 0xee, 0xff));
    p.drawText(QRectF(42, 108, 440, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("工会及非营利组织帐务处理 · 2014V1"));
    p.end();
    return pm;
}

QPixmap backgroundTile()
{
    // A 96 px tile with a 12 px grid and dots at the centre and corners. Each corner dot is
    // clipped to a quarter, so four tiles meeting form one whole dot and the pattern repeats
    // seamlessly.
    QPixmap pm(96, 96);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(pm.rect(), QColor(0xf4, 0xf7, 0xfb));
    p.setPen(QPen(QColor(0xe3, 0xea, 0xf3), 1));
    for (int i = 0; i < 96; i += 12) {
        p.drawLine(i, 0, i, 96);
        p.drawLine(0, i, 96, i);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd6, 0xe2, 0xf0));
    p.drawEllipse(QPointF(48, 48), 3, 3);
    p.drawEllipse(QPointF(0, 0), 3, 3);
    p.drawEllipse(QPointF(96, 0), 3, 3);
    p.drawEllipse(QPointF(0, 96), 3, 3);
    p.drawEllipse(QPointF(96, 96), 3, 3);
    p.end();
    return pm;
}

QPixmap centrePicture(const QColor &tile)
{
    QPixmap pm(220, 220);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A radial gradient centred 20 px above the disc's centre at (110, 110), radius 130.
    QRadialGradient g(110, 90, 130);
    g.setColorAt(0, tile.lighter(150));
    g.setColorAt(1, tile.darker(120));
    p.setPen(QPen(tile.darker(150), 3));
    p.setBrush(g);
    p.drawEllipse(QRectF(10, 10, 200, 200));
    // Always the Accounts pictogram with its caption; tile changes only the colours.
    p.drawPixmap(QRect(50, 44, 120, 120), pictogram(Picture::Accounts, Qt::white, 120));
    QFont f = p.font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(10, 160, 200, 30), Qt::AlignCenter, QStringLiteral("科目帐户"));
    p.end();
    return pm;
}

} // namespace qv::ui::art
