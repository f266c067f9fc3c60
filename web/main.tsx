import { createRoot } from 'react-dom/client';
import { App } from './ui/App';
import { installInputGuards } from './ui/shell/inputGuards';
import './ui/styles/global.css';

installInputGuards();
createRoot(document.getElementById('root')!).render(<App />);
