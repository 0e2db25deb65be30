// Compiled as if it sat in a data folder, by the ctest test Layers.WidgetHeaderStopsTheCoreBuild:
// the build must refuse it. The path form is the one that would otherwise slip through Qt's
// common include folder.
#include <QtWidgets/QWidget>

int layerProbe()
{
    return 0;
}
