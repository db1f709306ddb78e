#include <QTest>
class TestCreationAppartements : public QObject {
    Q_OBJECT
};
QTEST_MAIN(TestCreationAppartements)
#include "TestCreationAppartements.moc"
