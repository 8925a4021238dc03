/*
 * Supplies the program's texts. For Chinese they are fixed strings in the code; for any other
 * language they are values read by key from the Desc section of a captions ini file. A Captions
 * object keeps that choice in m_chinese and the file in m_desc, which is loaded only for a
 * non-Chinese language, so Caption gives empty strings on the Chinese face. The static members
 * need no object and carry both languages, or Chinese alone.
 */
#include "settings/captions.h"

#include <QDir>

#include "scan/box_geometry.h"
#include "ini_file.h"

namespace {

// The comparison ignores case, so "Chinese" and "CHINESE" both choose the built-in texts; any
// other value, the empty one included, reads the file.
bool isChinese(const QString &language)
{
    return QString::compare(language, QStringLiteral("chinese"), Qt::CaseInsensitive) == 0;
}

// The controls whose captions the file supplies, handed out by ComponentKeys; the array has static
// storage, so the span over it stays valid.
const char *const kComponentKeys[] = {
    "lblbox_01", "lblbox_02", "lblbox_03", "lblbox_04", "lblsample_01", "LB2_BoxCode",
    "LB2_BoxInfo", "LB2_BoxType", "LB2_Location", "Btn_ReadAll", "Btn_SaveAll", "BtnExit", "TS",
    "TS_Box2", "TS_ShowImage", "Chb_ShowImageStyle", "Chb_ShowUserIntf", "Btn_SavePicture",
    "TS_ScannerConfig", "Label13", "Lbl_AutoGetdateInteval", "Btn_PictDecode", "Btn_ScanAndPreview",
    "Lbl_BoxCount", "Label4", "Label2", "Label15", "Label14", "Label18", "Lbl_Unit", "Lbl_Unit1",
    "Lbl_Unit2", "Lbl_Unit3", "Label19", "Label10", "Label9", "Label17", "Label16", "Label20",
    "Label7", "Label11", "Label8", "Label12", "Label21", "Btn_SaveDefaultTemp", "TS_Help"};

}  // namespace

QString ApplicationTitle()
{
    return QStringLiteral("整版扫描样本管理");
}

const QString Captions::kSection = QStringLiteral("Desc");

// The language is decided once here; m_language keeps the name exactly as it was given.
Captions::Captions(const QString &language, const QString &captionsPath)
    : m_chinese(isChinese(language)), m_language(language)
{
    // captionsPath is only read for a non-Chinese language.
    if (!m_chinese)
        m_desc = std::make_shared<const IniFile>(captionsPath);
}

// Passes "Chinese" as the language name for the Chinese face and an empty name otherwise.
Captions Captions::BuiltIn(bool chinese)
{
    return Captions(chinese, chinese ? QStringLiteral("Chinese") : QString());
}

QString Captions::Caption(const QString &key) const
{
    // With no file loaded, or with a key the file lacks, the result is the empty default.
    return m_desc ? m_desc->ReadString(kSection, key, QString()) : QString();
}

std::span<const char *const> Captions::ComponentKeys()
{
    // The array converts to a span over all its entries, so the count follows the list.
    return kComponentKeys;
}

QStringList Captions::HelpLines() const
{
    QStringList lines;
    // Reads the keys Line1 to Line<kHelpLineCount>; a line missing from the file still takes its
    // place as an empty string, so the list always has kHelpLineCount entries.
    for (int line = 1; line <= kHelpLineCount; ++line)
        lines.append(Caption(QStringLiteral("Line%1").arg(line)));
    return lines;
}

// The Chinese face shows the forms' own captions; the export without a
// window needs them too.
QString Captions::BoxPageCaption(int box) const
{
    // Any box number other than 2 is treated as box 1, here and in the methods below.
    if (m_chinese)
        return box == 2 ? QStringLiteral("冻存盒显示(Box2)") : QStringLiteral("冻存盒显示(Box1)");
    return Caption(box == 2 ? QStringLiteral("TS_Box2") : QStringLiteral("TS"));
}

std::array<QString, 4> Captions::BoxInformationCaptions(int box) const
{
    if (m_chinese)
        return {QStringLiteral("冻存盒编号："), QStringLiteral("冻存盒信息："), QStringLiteral("冻存盒型号："),
                QStringLiteral("存放位置：")};
    // Four keys per box, in the order of the returned captions. Box 1 takes lblbox_03 before
    // lblbox_02, so its second caption comes from _03 and its third from _02, while box 2's keys
    // run in plain order.
    static const char *const keys[2][4] = {{"lblbox_01", "lblbox_03", "lblbox_02", "lblbox_04"},
                                           {"LB2_BoxCode", "LB2_BoxInfo", "LB2_BoxType", "LB2_Location"}};
    std::array<QString, 4> captions;
    for (size_t k = 0; k < captions.size(); ++k)
        captions[k] = Caption(QString::fromLatin1(keys[box == 2 ? 1 : 0][k]));
    return captions;
}

QStringList Captions::GridHeaders(int box) const
{
    const bool box2 = box == 2;
    if (m_chinese)
        return {QStringLiteral("序号"), QStringLiteral("位置"),
                box2 ? QStringLiteral("样本编号(Box2)") : QStringLiteral("样本编号(Box1)")};
    // Only the third header depends on the box: Cells120 for box 1 and Cells220 for box 2.
    return {Caption(QStringLiteral("Cells100")), Caption(QStringLiteral("Cells110")),
            Caption(box2 ? QStringLiteral("Cells220") : QStringLiteral("Cells120"))};
}

// Static and bilingual: the Chinese line comes first, the English line second, and each shows the
// path.
QString Captions::SettingsFileUnwritable(const QString &configPath)
{
    return QStringLiteral("程序无法写入配置文件 %1。\nThe program cannot write its settings file %1.").arg(configPath);
}

// An empty data directory is shown as "(none)"; both paths get the platform's native separators.
QString Captions::NoWritableProgramDirectory(const QString &executableDirectory,
                                             const QString &applicationDataDirectory)
{
    return QStringLiteral(
               "程序无法启动：程序目录 %1 与用户数据目录 %2 均不可写入。\n"
               "The program cannot start: neither the program directory %1 nor "
               "the user data directory %2 can be written.")
        .arg(QDir::toNativeSeparators(executableDirectory),
             QDir::toNativeSeparators(applicationDataDirectory.isEmpty() ? QStringLiteral("(none)")
                                                                         : applicationDataDirectory));
}

// Always the Chinese text, whatever the language; TemplateNameRefused gives the same Chinese
// wording for an empty name on the Chinese face.
QString Captions::BlankTemplateName()
{
    return QStringLiteral("请输入模版名称！");
}

QString Captions::DecoderNotLoaded(const QString &libraryPath, const QString &why) const
{
    // libraryPath fills %1 and why fills %2; the reason goes on a second line.
    return m_chinese ? QStringLiteral("解码库 %1 未能加载，无法识别条码。\n%2").arg(libraryPath, why)
                     : QStringLiteral("The decoder library %1 could not be loaded, so no code can be read.\n%2")
                           .arg(libraryPath, why);
}

QString Captions::DefaultTemplateSaved() const
{
    // On the non-Chinese face this is the file's MSG02 value, empty if the file lacks it; the same
    // holds for MSG03 and MSG01 below.
    return m_chinese ? QStringLiteral("保存默认模板成功！") : Caption(QStringLiteral("MSG02"));
}

QString Captions::TemplateSaved() const
{
    return m_chinese ? QStringLiteral("保存模板成功！") : Caption(QStringLiteral("MSG03"));
}

QString Captions::ExportDone() const
{
    return m_chinese ? QStringLiteral("Excel 文件导出完成！") : Caption(QStringLiteral("MSG01"));
}

QString Captions::ExportFailed(const QString &cause) const
{
    // The cause is added after the prefix exactly as given.
    return (m_chinese ? QStringLiteral("导出失败：") : QStringLiteral("Export failed: ")) + cause;
}

QString Captions::PictureNotSaved(const QString &failure) const
{
    return (m_chinese ? QStringLiteral("图片未能保存：") : QStringLiteral("The picture was not saved: ")) + failure;
}

// The common frame of the NotStored messages below: the Chinese or English name of what was not
// saved, followed by the settings path.
QString Captions::notStored(const QString &chineseWhat, const QString &englishWhat, const QString &configPath) const
{
    return m_chinese ? QStringLiteral("%1未能保存：无法写入设置文件 %2。").arg(chineseWhat, configPath)
                     : QStringLiteral("%1 could not be saved: the settings file %2 cannot be written.")
                           .arg(englishWhat, configPath);
}

QString Captions::TemplateChoiceNotStored(const QString &configPath) const
{
    return notStored(QStringLiteral("默认模板的选择"), QStringLiteral("The choice of template"), configPath);
}

QString Captions::DefaultTemplateNotStored(const QString &configPath) const
{
    return notStored(QStringLiteral("默认模板"), QStringLiteral("The default template"), configPath);
}

QString Captions::TemplateNotStored(const QString &name, const QString &configPath) const
{
    // The name is filled into the quoted part of the wording in both languages.
    return notStored(QStringLiteral("模板“%1”").arg(name), QStringLiteral("The template \"%1\"").arg(name), configPath);
}

QString Captions::MergeSettingNotStored(const QString &configPath) const
{
    return notStored(QStringLiteral("合并导出的设置"), QStringLiteral("The merge setting"), configPath);
}

QString Captions::ScannerChoiceNotStored(const QString &configPath) const
{
    return notStored(QStringLiteral("扫描仪的选择"), QStringLiteral("The choice of scanner"), configPath);
}

QString Captions::TemplateNameRefused(TemplateNameProblem problem) const
{
    // Each listed value returns from its own case; the final return only catches values outside
    // the listed ones.
    switch (problem) {
    case TemplateNameProblem::None:
        return QString();
    case TemplateNameProblem::Empty:
        return m_chinese ? QStringLiteral("请输入模版名称！") : QStringLiteral("Please enter a template name.");
    case TemplateNameProblem::OuterBlanks:
        return m_chinese ? QStringLiteral("模版名称的首尾不能有空格。")
                         : QStringLiteral("A template name cannot begin or end with a blank.");
    case TemplateNameProblem::Character:
        return m_chinese ? QStringLiteral("模版名称不能包含 [ ] ; = 、换行或控制字符。")
                         : QStringLiteral("A template name cannot hold [ ] ; = , line breaks or control characters.");
    case TemplateNameProblem::SettingsName:
        return m_chinese ? QStringLiteral("该名称为程序设置所用，请另选模版名称。")
                         : QStringLiteral("The program keeps its settings under this name; choose another template name.");
    }
    return QString();
}

QString Captions::ScanFailed(const ScanOutcome &outcome) const
{
    // Box is 0 when no box is at fault, so only the box wordings use this number.
    const QString box = QString::number(outcome.Box);
    QString text;
    switch (outcome.Failure) {
    case ::ScanFailure::None:
        return QString();
    case ::ScanFailure::NoDecoder:
        text = m_chinese ? QStringLiteral("解码库未能加载，无法识别条码")
                         : QStringLiteral("the decoder library could not be loaded, so no code can be read");
        break;
    case ::ScanFailure::RunFolder:
        text = m_chinese ? QStringLiteral("无法创建存放位置图像的临时文件夹")
                         : QStringLiteral("no folder for the position images could be created");
        break;
    case ::ScanFailure::TemplateValues:
        text = m_chinese ? QStringLiteral("盒%1的模板参数不是整数").arg(box)
                         : QStringLiteral("box %1: the template's values are not whole numbers").arg(box);
        break;
    case ::ScanFailure::BoxOutsideScan:
        text = m_chinese ? QStringLiteral("盒%1超出扫描图像范围，请检查模板").arg(box)
                         : QStringLiteral("box %1 lies outside the scanned image; check the template").arg(box);
        break;
    case ::ScanFailure::BoxTooLarge:
        text = m_chinese ? QStringLiteral("盒%1的模板尺寸与扫描图像不符").arg(box)
                         : QStringLiteral("box %1: the template's box does not fit the scanned image").arg(box);
        break;
    case ::ScanFailure::GridSize:
        // The highest position count is taken from kMaximumPositions rather than written into the
        // text.
        text = m_chinese ? QStringLiteral("盒%1的行数和列数须至少为1，且孔位总数不超过%2")
                               .arg(box)
                               .arg(kMaximumPositions)
                         : QStringLiteral("box %1: rows and columns must be at least 1, with at most %2 positions")
                               .arg(box)
                               .arg(kMaximumPositions);
        break;
    case ::ScanFailure::PositionsTooSmall:
        text = m_chinese ? QStringLiteral("盒%1的孔位小于一个像素，请检查行数和列数").arg(box)
                         : QStringLiteral("box %1: the positions are smaller than a pixel; check rows and columns")
                               .arg(box);
        break;
    case ::ScanFailure::PositionFile:
        text = m_chinese ? QStringLiteral("位置图像无法写入或读回") : QStringLiteral("a position image could not be written or read back");
        break;
    }
    // Detail is added last, in full-width brackets with no space for Chinese and in a space plus
    // plain brackets for English.
    if (!outcome.Detail.isEmpty())
        text += m_chinese ? QStringLiteral("（%1）").arg(outcome.Detail) : QStringLiteral(" (%1)").arg(outcome.Detail);
    return text;
}
