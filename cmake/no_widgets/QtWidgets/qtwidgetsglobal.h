// Every QtWidgets header includes this one first. It stands in front of Qt's own on the
// include path of the layer that draws nothing, so a widget include there stops the build.
#error "A widget header was included below the UI layer: core's non-widget folders and features/*/data draw nothing. Move the widget code to core/widgets, core/window or the feature's ui/ folder."
