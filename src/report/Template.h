#pragma once

#include "Expression.h"

#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

namespace qv::report {

// A report template in memory. Every length is in millimetres; object positions are relative
// to their band (x from the left margin, y from the band's top). The XML form is described in
// docs/report-templates.md.

inline const QString kDefaultFontFamily = QStringLiteral("WenQuanYi Micro Hei");

struct PageSetup {
    double width = 210;  // paper, after orientation
    double height = 297;
    double left = 15, top = 10, right = 15, bottom = 10;
    QString fontFamily = kDefaultFontFamily;
    double fontSize = 10; // points

    double printableWidth() const { return width - left - right; }
};

struct FrameSides {
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.2; // mm
    bool any() const { return left || top || right || bottom; }
};

struct TextObject {
    QRectF rect;
    QString source;       // the content as written, expressions included
    TextTemplate content; // parsed once
    QString format;
    bool hideZeros = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    QString fontFamily;   // page font when empty
    double fontSize = 0;  // page font size when 0
    bool bold = false;
    bool italic = false;
    FrameSides frame;
    double padding = 1.0; // mm between frame and text
};

struct LineObject {
    QLineF line;
    double width = 0.2;
};

// CarryOut and CarryIn are the carried-totals lines of a data set whose rows run over a page
// end: the last line of the page they leave ("过次页") and the first line under the column
// header of the page they continue on ("承前页").
enum class BandType { ReportTitle, PageHeader, ColumnHeader, MasterData, Summary, PageFooter, CarryOut, CarryIn };

struct Band {
    BandType type = BandType::MasterData;
    QString name;
    double height = 0;
    QString dataSet;      // master data and carry bands: the data set's name in lower case
    QString carryGroup;   // master data: field whose change starts new carried totals (empty: one run)
    bool stretch = false; // grow to fit wrapped text
    bool fillPage = false; // master data: blank framed rows after the last row, down to the bands that follow
    QList<TextObject> texts;
    QList<LineObject> lines;
};

struct Template {
    QString name;
    PageSetup page;
    QList<Band> bands;

    // Reads the XML form. On failure gives nothing and a message in Chinese naming the
    // line and column and what is wrong.
    static std::optional<Template> parse(const QByteArray &xml, QString *error);
};

} // namespace qv::report
