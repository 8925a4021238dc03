// Box diagram: one storage box drawn as rows x columns of vial positions.
// Decoded positions are filled, every position is labelled, and the operator
// picks one position with the mouse.
#pragma once

#include "scan/box_geometry.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

class TRkBoxCDB;

// Left, top, right, bottom in control pixels; right and bottom exclusive.
struct TBoxRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TBoxRect &) const = default;
};

// One vial position. The rectangle is in control pixels, Right and Bottom
// exclusive.
class TInnerBoxCell {
public:
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    // Carried for the owner; nothing in this program fills them.
    int Extra1 = 0;
    int Extra2 = 0;
    QString ExtraText;
    TRkBoxCDB *Owner = nullptr;
    bool Marked = false;
    bool MarkedCopy = false;
    QString Status = QStringLiteral("-1");
    QString Name;
};

class TRkBoxCDB : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString MyLocation READ MyLocation WRITE setMyLocation)
    Q_PROPERTY(int CodeStyle READ CodeStyle WRITE setCodeStyle)
    Q_PROPERTY(int ActiveIndex READ ActiveIndex WRITE setActiveIndex)
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
    Q_PROPERTY(bool EnableSelected READ EnableSelected WRITE setEnableSelected)
    Q_PROPERTY(QString BoxType READ BoxType WRITE setBoxType)
    Q_PROPERTY(bool OnlySelectedOne READ OnlySelectedOne WRITE setOnlySelectedOne)
    Q_PROPERTY(bool ISTEMPINFO READ ISTEMPINFO WRITE setISTEMPINFO)
    Q_PROPERTY(QString MyBarCode READ MyBarCode WRITE setMyBarCode)
    Q_PROPERTY(QString MyInfoDesc READ MyInfoDesc WRITE setMyInfoDesc)
    Q_PROPERTY(int VHStyle READ VHStyle WRITE setVHStyle)
    Q_PROPERTY(int ShowIO READ ShowIO WRITE setShowIO)
    Q_PROPERTY(QColor SAMPLEGETCOLOR READ SAMPLEGETCOLOR WRITE setSAMPLEGETCOLOR)
    Q_PROPERTY(QColor SAMPLESAVECOLOR READ SAMPLESAVECOLOR WRITE setSAMPLESAVECOLOR)
    Q_PROPERTY(int DrawLocation READ DrawLocation WRITE setDrawLocation)

public:
    // A grid with more positions than this builds no cells: the counts come
    // from a settings file that may hold anything.
    static constexpr long long kMaximumCells = kMaximumPositions;
    static constexpr bool GridSizeAllowed(int rows, int columns) { return ::GridSizeAllowed(rows, columns); }

    static const QColor FrameGrey;
    static const QColor GridTeal;
    static const QColor MarkedBlue;
    static const QColor ActiveRed;

    explicit TRkBoxCDB(QWidget *parent = nullptr);
    ~TRkBoxCDB() override;

    // Rebuilds the whole diagram. `Selected` names the positions to mark,
    // each followed by ";". The active index is kept.
    void SetGrid(const QString &Selected, int Rows, int Cols, int VHStyle, int CodeStyle);
    // Name of the active cell, or the empty text when none is active.
    QString ActiveLocation() const;
    // Index of the cell containing the point, or -1.
    int CellAt(int X, int Y) const;

    // "A" for 1 ... "Z" for 26, "AA" for 27, "AZ" for 52, "ZZ" for 702;
    // beyond that "A" followed by the number.
    static QString LetterCode(int k);

    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    int CellCount() const { return static_cast<int>(m_cells.size()); }
    const TInnerBoxCell &Cell(int index) const { return m_cells.at(static_cast<size_t>(index)); }
    // The text painted in the cell when DrawLocation is 1.
    QString CellCaption(int index) const;
    // Geometry of the last SetGrid that built cells.
    TBoxRect GridRect() const { return m_grid; }
    TBoxRect ColumnHeaderRect() const { return m_columnHeader; }
    TBoxRect RowHeaderRect() const { return m_rowHeader; }
    int HeaderColumnWidth() const { return m_headerColumnWidth; }
    int HeaderRowHeight() const { return m_headerRowHeight; }

    QString MyLocation() const { return m_myLocation; }
    void setMyLocation(const QString &value) { m_myLocation = value; }
    int CodeStyle() const { return m_codeStyle; }
    void setCodeStyle(int value) { m_codeStyle = value; }
    int ActiveIndex() const { return m_activeIndex; }
    void setActiveIndex(int value);
    int Tag() const { return m_tag; }
    void setTag(int value) { m_tag = value; }
    bool EnableSelected() const { return m_enableSelected; }
    void setEnableSelected(bool value) { m_enableSelected = value; }
    QString BoxType() const { return m_boxType; }
    void setBoxType(const QString &value) { m_boxType = value; }
    bool OnlySelectedOne() const { return m_onlySelectedOne; }
    void setOnlySelectedOne(bool value) { m_onlySelectedOne = value; }
    bool ISTEMPINFO() const { return m_isTempInfo; }
    void setISTEMPINFO(bool value) { m_isTempInfo = value; }
    QString MyBarCode() const { return m_myBarCode; }
    void setMyBarCode(const QString &value) { m_myBarCode = value; }
    QString MyInfoDesc() const { return m_myInfoDesc; }
    void setMyInfoDesc(const QString &value) { m_myInfoDesc = value; }
    int VHStyle() const { return m_vhStyle; }
    void setVHStyle(int value) { m_vhStyle = value; }
    int ShowIO() const { return m_showIO; }
    void setShowIO(int value) { m_showIO = value; }
    QColor SAMPLEGETCOLOR() const { return m_sampleGetColor; }
    void setSAMPLEGETCOLOR(const QColor &value) { m_sampleGetColor = value; }
    QColor SAMPLESAVECOLOR() const { return m_sampleSaveColor; }
    void setSAMPLESAVECOLOR(const QColor &value) { m_sampleSaveColor = value; }
    int DrawLocation() const { return m_drawLocation; }
    void setDrawLocation(int value) { m_drawLocation = value; }

signals:
    // After every accepted change of the active cell.
    void OnChange(TRkBoxCDB *Sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void buildCells(const QString &selected);
    void pickAt(int x, int y);

    QString m_myLocation;
    int m_codeStyle = -1;
    int m_activeIndex = -1;
    int m_tag = 0;
    bool m_enableSelected = true;
    QString m_boxType;
    bool m_onlySelectedOne = false;
    bool m_isTempInfo = false;
    QString m_myBarCode;
    QString m_myInfoDesc;
    int m_vhStyle = 0;
    int m_showIO = 0;
    QColor m_sampleGetColor = QColor(255, 255, 0);
    QColor m_sampleSaveColor = QColor(0, 255, 255);
    int m_drawLocation = 0;

    int m_rows = -1;
    int m_cols = -1;
    std::vector<TInnerBoxCell> m_cells;
    int m_headerColumnWidth = 0;
    int m_headerRowHeight = 0;
    TBoxRect m_columnHeader;
    TBoxRect m_rowHeader;
    TBoxRect m_grid;
};
