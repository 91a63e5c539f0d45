/*
 * Keeps the spoken language and its two installed translators in one static record. UseLanguage
 * removes both translators, sets the default locale and loads the catalogues for the new language.
 * The choice is stored as "ja" or "en" under section "Vozerore2", key "Language", and the help
 * folder follows the current language.
 */
#include "dialogs/GameLanguage.h"

#include <memory>
#include <string>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "formats/IniFile.h"

namespace {

constexpr const char* kSection = "Vozerore2";
constexpr const char* kValue = "Language";

// A null translator means no catalogue is installed for that slot.
struct Translators {
    GameLanguage language = GameLanguage::Japanese;
    std::unique_ptr<QTranslator> game;  // our catalogue (English only)
    std::unique_ptr<QTranslator> qt;    // Qt's own texts
};

Translators& Installed()
{
    // Made on first use and kept until the program ends; it starts in Japanese with no
    // translators.
    static Translators installed;
    return installed;
}

// Installs a catalogue, or nothing when it cannot be loaded (the texts then stay as
// they are written in the code).
std::unique_ptr<QTranslator> Load(const QString& name, const QString& folder)
{
    auto translator = std::make_unique<QTranslator>();
    // On a failed load the translator is freed and null is returned, so nothing is installed.
    if (!translator->load(name, folder))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

void Remove(std::unique_ptr<QTranslator>& translator)
{
    // Removed from the application before it is freed, so Qt keeps no pointer to a deleted
    // translator.
    if (translator)
        QCoreApplication::removeTranslator(translator.get());
    translator.reset();
}

}  // namespace

GameLanguage CurrentLanguage() { return Installed().language; }

void UseLanguage(GameLanguage language)
{
    Translators& installed = Installed();
    Remove(installed.game);
    Remove(installed.qt);
    installed.language = language;
    // The pictures with words are chosen by the default locale's language.
    QLocale::setDefault(language == GameLanguage::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                          : QLocale(QLocale::Japanese, QLocale::Japan));
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (language == GameLanguage::English) {
        installed.game = Load(QStringLiteral("vozerore2_en"), QStringLiteral(":/translations"));
        installed.qt = Load(QStringLiteral("qtbase_en"), qtFolder);
    } else {
        // Japanese loads only Qt's catalogue, because the game's own texts are already written in
        // Japanese.
        installed.qt = Load(QStringLiteral("qtbase_ja"), qtFolder);
    }
}

std::optional<GameLanguage> LoadLanguage(IniFile& settings)
{
    std::string code;
    // A missing value gives nothing; the stored code must match exactly, so "EN" or " en" also
    // gives nothing.
    if (!settings.ReadText(kSection, kValue, code))
        return std::nullopt;
    if (code == "ja")
        return GameLanguage::Japanese;
    if (code == "en")
        return GameLanguage::English;
    return std::nullopt;
}

void SaveLanguage(IniFile& settings, GameLanguage language)
{
    // Every language other than English is written as "ja".
    settings.WriteText(kSection, kValue, language == GameLanguage::English ? "en" : "ja");
}

QString HelpPageFolder()
{
    // Follows CurrentLanguage, so the folder changes after each UseLanguage call.
    return CurrentLanguage() == GameLanguage::English ? QStringLiteral("qrc:/help/en/") : QStringLiteral("qrc:/help/");
}
