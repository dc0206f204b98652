#pragma once
// The background colours that pages, sheets and form views share.
//
// WhitePageCtlColor: the page and every control on it paint on white (the status
// pages, the settings pages of the meters and motor monitors, the motor-monitor
// status pages). DefaultSheetCtlColor: the window keeps the platform's colours
// (the "Status All" sheets, the settings and factory views, the 3600 voltage view,
// a motor-monitor waveform view). Both work through the widget's palette, which
// its children inherit; nothing is allocated per paint.

class QWidget;

void WhitePageCtlColor(QWidget* page);
void DefaultSheetCtlColor(QWidget* sheet);
