// Which names a box template can be saved under. A template is kept in
// Config.ini as a section of its own name and listed in one ";"-terminated
// value, so a name must fit between "[" and "]" on one line and in that list.
#pragma once

#include <QString>

enum class TemplateNameProblem {
    None,
    Empty,
    OuterBlanks,    // blanks before or after the name
    Character,      // "[", "]", ";", "=", a line break or another control character
    SettingsName,   // the name of a section the program keeps its own settings in
};

TemplateNameProblem CheckTemplateName(const QString &name);

// Why a name is refused, in the face's language: Captions::TemplateNameRefused.
