#pragma once

class QCoreApplication;

// Qt's own texts in Russian: the standard buttons ("Отмена", "Да"), the
// input, colour and file dialogs. Loads qtbase_ru from Qt's translations
// folder; false (and the texts stay English) when it is not installed.
namespace QtTranslations {

bool installRussian(QCoreApplication &app);

} // namespace QtTranslations
