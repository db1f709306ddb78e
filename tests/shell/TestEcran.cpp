// The screen base: which button Enter and Escape press; the navigation refusing unknown screens.
#include "EnvironnementTest.h"

#include "shell/Ecran.h"
#include "shell/Navigation.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {
// A screen with a default button, an escape button, another button, a field and a check box;
// each button counts its presses.
class EcranBoutons : public Ecran {
public:
    // Each button appends its own name to presses when clicked. The last call registers CmdDefaut
    // as the Enter button and CmdEchap as the Escape button.
    EcranBoutons() {
        auto* disposition = new QVBoxLayout(this);
        for (const char* nom : {"CmdDefaut", "CmdEchap", "CmdAutre"}) {
            auto* bouton = new QPushButton(QString::fromLatin1(nom), this);
            bouton->setObjectName(QString::fromLatin1(nom));
            disposition->addWidget(bouton);
            // nom points to a string literal, so capturing the pointer stays valid for the whole
            // life of the lambda.
            connect(bouton, &QPushButton::clicked, this,
                    [this, nom] { presses << QString::fromLatin1(nom); });
        }
        champ = new QLineEdit(this);
        champ->setObjectName("TxtChamp");
        disposition->addWidget(champ);
        case_ = new QCheckBox("Case", this);
        case_->setObjectName("ChkCase");
        disposition->addWidget(case_);
        definirBoutonsClavier(bouton("CmdDefaut"), bouton("CmdEchap"));
    }
    // Finds a button by object name; it returns null for a name that no button has.
    QPushButton* bouton(const char* nom) const { return findChild<QPushButton*>(nom); }
    QLineEdit* champ;
    QCheckBox* case_;
    QStringList presses;
};
} // namespace

class TestEcran : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void touches_data();
    void touches();
    void remplacerParUnEcranInconnuGardeLEcranCourant();

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

void TestEcran::init() {
    m_env = std::make_unique<EnvironnementTest>();
}

void TestEcran::cleanup() {
    m_env.reset();
}

// An empty masque or inactif means that no button is changed. Enter presses the default button
// from a field or a check box, but presses the focused button itself when a button has the focus.
// Escape ignores the focus, and a hidden or disabled target gets no press.
void TestEcran::touches_data() {
    QTest::addColumn<int>("touche");
    QTest::addColumn<QString>("focus");   // the widget that has the keyboard
    QTest::addColumn<QString>("masque");  // a button hidden before the key, or none
    QTest::addColumn<QString>("inactif"); // a button disabled before the key, or none
    QTest::addColumn<QStringList>("presses");

    const QStringList rien;
    QTest::newRow("Enter in a field presses the default button")
        << int(Qt::Key_Return) << "TxtChamp"
        << ""
        << "" << QStringList{"CmdDefaut"};
    QTest::newRow("keypad Enter too") << int(Qt::Key_Enter) << "TxtChamp"
                                      << ""
                                      << "" << QStringList{"CmdDefaut"};
    QTest::newRow("Enter on a check box presses the default button")
        << int(Qt::Key_Return) << "ChkCase"
        << ""
        << "" << QStringList{"CmdDefaut"};
    QTest::newRow("Enter on another button presses that one") << int(Qt::Key_Return) << "CmdAutre"
                                                              << ""
                                                              << "" << QStringList{"CmdAutre"};
    QTest::newRow("Enter on the escape button presses it") << int(Qt::Key_Return) << "CmdEchap"
                                                           << ""
                                                           << "" << QStringList{"CmdEchap"};
    QTest::newRow("hidden default button is never pressed") << int(Qt::Key_Return) << "TxtChamp"
                                                            << "CmdDefaut"
                                                            << "" << rien;
    QTest::newRow("disabled default button is never pressed") << int(Qt::Key_Return) << "TxtChamp"
                                                              << ""
                                                              << "CmdDefaut" << rien;
    QTest::newRow("Escape presses the escape button, whatever has the focus")
        << int(Qt::Key_Escape) << "CmdAutre"
        << ""
        << "" << QStringList{"CmdEchap"};
    QTest::newRow("hidden escape button is never pressed") << int(Qt::Key_Escape) << "TxtChamp"
                                                           << "CmdEchap"
                                                           << "" << rien;
    QTest::newRow("disabled escape button is never pressed") << int(Qt::Key_Escape) << "TxtChamp"
                                                             << ""
                                                             << "CmdEchap" << rien;
    QTest::newRow("other keys press nothing") << int(Qt::Key_Space) << "TxtChamp"
                                              << ""
                                              << "" << rien;
}

void TestEcran::touches() {
    QFETCH(int, touche);
    QFETCH(QString, focus);
    QFETCH(QString, masque);
    QFETCH(QString, inactif);
    QFETCH(QStringList, presses);
    EcranBoutons ecran;
    // The screen is shown and made the active window so that key events reach the focused widget.
    ecran.show();
    QApplication::setActiveWindow(&ecran);
    QVERIFY(QTest::qWaitForWindowActive(&ecran));
    auto* cible = ecran.findChild<QWidget*>(focus);
    cible->setFocus();
    // The key is sent only once focus is confirmed on the target; otherwise a row could pass or
    // fail for the wrong widget.
    QCOMPARE(QApplication::focusWidget(), cible);
    if (!masque.isEmpty())
        ecran.bouton(qPrintable(masque))->hide();
    if (!inactif.isEmpty())
        ecran.bouton(qPrintable(inactif))->setEnabled(false);
    // Sent to the focus widget, as a real keystroke would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(touche));
    QCOMPARE(ecran.presses, presses);
}

// Opening, replacing and opening modally an unknown name each return false or null. The current
// screen stays visible, the registered names are kept, and no dialog appears.
void TestEcran::remplacerParUnEcranInconnuGardeLEcranCourant() {
    Navigation& navigation = Navigation::instance();
    navigation.enregistrer("EssaiBoutons", [] { return new EcranBoutons; });
    Ecran* courant = navigation.ouvrir("EssaiBoutons");
    QVERIFY(courant);
    QVERIFY(!navigation.ouvrir("EcranInexistant"));
    QVERIFY(!navigation.remplacer(courant, "EcranInexistant"));
    QVERIFY(!navigation.ouvrirModal("EcranInexistant"));
    QCOMPARE(navigation.ecranCourant(), courant);
    QVERIFY(courant->isVisible());
    QVERIFY(navigation.ecransEnregistres().contains("EssaiBoutons"));
    QVERIFY(m_env->dialogues.messages.isEmpty());
}

QTEST_MAIN(TestEcran)
#include "TestEcran.moc"
