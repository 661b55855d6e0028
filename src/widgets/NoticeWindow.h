#pragma once

class QDialog;

// Turns a one-button notice, once its form is set up, into what the user
// sees: a frameless, translucent window that blocks its parent window while
// it is shown, titled "Tavio提示".
void makeNoticeWindow(QDialog *notice);
