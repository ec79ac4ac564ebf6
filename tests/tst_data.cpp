#include "TestSupport.h"
#include "data/CvantorZARNESet.h"

class TestData : public QObject
{
    Q_OBJECT
private slots:
    void placeholder() { QVERIFY(true); }
};

VZ_TEST_MAIN(TestData)
#include "tst_data.moc"
