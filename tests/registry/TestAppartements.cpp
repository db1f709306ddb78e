#include <QTest>
class TestAppartements : public QObject {
    Q_OBJECT
};
QTEST_MAIN(TestAppartements)
#include "TestAppartements.moc"
